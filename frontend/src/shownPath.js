// A path as the panel writes it: under the home folder as "~/…", the home
// folder itself as "~". The records keep their whole paths for every action.
export function shownPath(path, home) {
  if (!home || home === '/') return path;
  if (path === home) return '~';
  return path.startsWith(`${home}/`) ? `~${path.slice(home.length)}` : path;
}
