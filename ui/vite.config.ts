import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('.', import.meta.url));

// The web engine is Qt WebEngine 6.4, i.e. Chromium 102: syntax is lowered to that
// target; newer runtime APIs must be avoided or polyfilled by hand.
export default defineConfig({
  root,
  base: './',
  esbuild: { jsx: 'automatic' },
  build: {
    target: 'chrome102',
    outDir: fileURLToPath(new URL('./dist', import.meta.url)),
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    root,
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'pagescripts/**/*.test.ts'],
  },
});
