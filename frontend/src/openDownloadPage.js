// Opens the download page in the user's browser (the native shell turns a
// new-window request into that). Only web addresses are followed: the address
// comes from a remote document and must not open local files or run script.
export function openDownloadPage(address) {
  if (typeof address !== 'string') return;
  let url;
  try {
    url = new URL(address);
  } catch {
    return;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
  window.open(url.href, '_blank');
}
