import { readFileSync } from 'node:fs';
import { defineConfig, loadEnv } from 'vite';
import { DEFAULT_VERSION_ENDPOINT } from './src/settings.js';

// The application's version has one source, the project's version in the
// top-level CMakeLists.txt; the page gets it as import.meta.env.VITE_APP_VERSION.
function projectVersion() {
  const cmake = readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8');
  const found = /project\(\s*lintrove\s+VERSION\s+([0-9.]+)/.exec(cmake);
  if (!found) throw new Error('no project version in CMakeLists.txt');
  return found[1];
}

// The page may talk to its own origin (the bridge) and to the update service
// only; the origin of the latter is known at build time.
function contentSecurityPolicy(versionEndpoint) {
  const updateOrigin = new URL(versionEndpoint).origin;
  return [
    "default-src 'self'",
    "script-src 'self'",
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data:",
    `connect-src 'self' ${updateOrigin}`,
    "frame-src 'none'",
    "child-src 'none'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

// index.html carries the policy tag ahead of every script; its content is
// filled in here.
function contentSecurityPolicyTag(versionEndpoint) {
  return {
    name: 'content-security-policy',
    transformIndexHtml: {
      order: 'pre',
      handler: (html) => html.replace('%CONTENT_SECURITY_POLICY%', contentSecurityPolicy(versionEndpoint)),
    },
  };
}

// Fixed asset names: the executable embeds exactly these files.
export default defineConfig(({ mode }) => {
  const env = loadEnv(mode, process.cwd(), 'VITE_');
  const versionEndpoint = env.VITE_VERSION_ENDPOINT || DEFAULT_VERSION_ENDPOINT;
  return {
    base: '/',
    define: { 'import.meta.env.VITE_APP_VERSION': JSON.stringify(projectVersion()) },
    esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
    plugins: [contentSecurityPolicyTag(versionEndpoint)],
    build: {
      outDir: 'dist',
      assetsInlineLimit: 0,
      modulePreload: false,
      rollupOptions: {
        output: {
          entryFileNames: 'assets/index.js',
          chunkFileNames: 'assets/[name].js',
          assetFileNames: 'assets/index[extname]',
        },
      },
    },
    test: { environment: 'jsdom' },
  };
});
