// The page's only way to the native side. Every function sends the method's
// full number of arguments; a left-out one travels as null, which the native
// side reads as the empty text. A missing bridge shows up as a rejected call,
// like any other failure of the native side.
function call(method, ...args) {
  try {
    return Promise.resolve(window.lintrove.App[method](...args));
  } catch (error) {
    return Promise.reject(error);
  }
}

const given = (value) => (value === undefined ? null : value);

export const CopyFolderPath = (path) => call('CopyFolderPath', given(path));
export const CopyPath = (path) => call('CopyPath', given(path));
export const HideWindow = () => call('HideWindow');
export const LoadConfig = () => call('LoadConfig');
export const OpenFile = (path) => call('OpenFile', given(path));
export const OpenInFinder = (path) => call('OpenInFinder', given(path));
export const SaveConfig = (folder) => call('SaveConfig', given(folder));
// The answer to a search that found many files may also carry `head`, a
// promise of its first records and the length of the whole list
// ({ records, length }), which settles before the answer does; for a short
// answer it never settles.
export const Search = (query, folder) => call('Search', given(query), given(folder));
export const SelectFolder = () => call('SelectFolder');
// Whole CSS pixels, as texts.
export const SetPanelShape = (height, cornerRadius) => call('SetPanelShape', String(height), String(cornerRadius));
