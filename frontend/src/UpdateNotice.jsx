import { openDownloadPage } from './openDownloadPage.js';
import { downloadSiteName } from './settings.js';

export function UpdateNotice({ storeUrl }) {
  return (
    <div class="update-overlay">
      <div class="update-icon">{'\u{1F680}'}</div>
      <div class="update-title">Update Required</div>
      <p class="update-desc">
        A new version is available. Please update to continue using the app. Visit{' '}
        <strong>{downloadSiteName}</strong> to download the latest version.
      </p>
      <button class="update-btn" type="button" onClick={() => openDownloadPage(storeUrl)}>
        {`Download at ${downloadSiteName} \u2192`}
      </button>
    </div>
  );
}
