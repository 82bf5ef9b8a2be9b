// How many whole rows the list shows at once: the step of Page Down and Page Up.
export function rowsInView(list) {
  const rows = list?.querySelectorAll('.item');
  if (!rows || rows.length === 0) return 1;
  // From one row's top to the next: the row and the gap between rows.
  const pitch = rows.length > 1 ? rows[1].offsetTop - rows[0].offsetTop : rows[0].offsetHeight;
  return pitch > 0 ? Math.max(Math.floor(list.clientHeight / pitch), 1) : 1;
}
