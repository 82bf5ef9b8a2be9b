// Build-time settings of the page, in one place. A test build points the
// version check at a local server through VITE_VERSION_ENDPOINT (set by CMake);
// the build also derives the page's connect-src policy from it.
export const DEFAULT_VERSION_ENDPOINT = 'https://updates.lintrove.app/lintrove/version';

export const appVersion = import.meta.env?.VITE_APP_VERSION;
// Read with ?. so that the build configuration can import the default too.
export const versionEndpoint = import.meta.env?.VITE_VERSION_ENDPOINT || DEFAULT_VERSION_ENDPOINT;
export const downloadSiteName = 'lintrove.app';
