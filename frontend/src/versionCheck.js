import { compareVersions } from './compareVersions.js';
import { appVersion, versionEndpoint } from './settings.js';

// Asks the update service for the lowest version still allowed to run. Resolves
// with { storeUrl } when this version is below it and with null otherwise;
// every failure (network, cross-origin refusal, a body that is not a version
// document) resolves with null too. The body counts whatever the HTTP status.
export async function checkForUpdate() {
  try {
    const response = await fetch(versionEndpoint);
    const versionDocument = await response.json();
    const minVersion = versionDocument?.min_version;
    if (typeof minVersion !== 'string') return null;
    return compareVersions(appVersion, minVersion) === -1 ? { storeUrl: versionDocument.store_url } : null;
  } catch {
    return null;
  }
}
