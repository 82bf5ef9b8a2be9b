// What to hand back to the native side for a result so that it finds the very
// file: the record's "uri" when its path is not valid UTF-8 (the shown path
// then holds U+FFFD, which names no file), otherwise the path itself. Every
// action on a result's file goes through this, never through `path` alone.
export const exactPath = (record) => record.uri ?? record.path;
