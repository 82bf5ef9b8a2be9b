import { render } from 'preact';
import { NAME_PER_ICON } from './fileIcon.js';
import { ResultList } from './ResultList.jsx';

// The first list drawn after start would otherwise wait for what its rows
// need (the bold and italic faces of marked text, the pictures of common kinds
// of files) to be found and loaded: about 90 ms before the rows show. A hidden
// list with a row of each kind, laid out once while the window waits hidden,
// asks for them ahead of the first answer. `host` gives the list the panel's
// styles.
export function warmUpRows(host) {
  const results = NAME_PER_ICON.map((name, index) => ({
    path: `/${index}/${name}`,
    name,
    dir: `/${index}`,
    snippet: index % 2 === 0 ? '' : `a line that names ${name}`,
  }));
  const holder = document.createElement('div');
  holder.setAttribute('aria-hidden', 'true');
  holder.style.cssText = 'position: fixed; top: 0; left: -10000px; width: 800px; visibility: hidden;';
  host.append(holder);
  render(<ResultList results={results} resultCount={results.length} query="file" activeIndex={0} drawAllAtOnce />, holder);
  void holder.offsetHeight;
  render(null, holder);
  holder.remove();
}
