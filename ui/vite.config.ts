import { defineConfig, type Plugin } from 'vite';
import { cpSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { bundledPackages } from '../scripts/notices/bundled-packages.mjs';

const root = fileURLToPath(new URL('.', import.meta.url));
const outDir = fileURLToPath(new URL('./dist', import.meta.url));

// The drawing component's fonts, served from the interface's root (its asset path) so
// it never asks the web for them. Xiaolai (13 MB of CJK glyphs) stays out.
function excalidrawFonts(): Plugin {
  let target = outDir;
  return {
    name: 'vandrel-excalidraw-fonts',
    apply: 'build',
    configResolved(config) {
      target = config.build.outDir;
    },
    closeBundle() {
      const fonts = fileURLToPath(
        new URL('../node_modules/@excalidraw/excalidraw/dist/prod/fonts', import.meta.url),
      );
      if (!existsSync(fonts)) return;
      cpSync(fonts, `${target}/fonts`, {
        recursive: true,
        filter: (source) => !/[\\/]Xiaolai([\\/]|$)/.test(source),
      });
    },
  };
}

// The web engine is Qt WebEngine 6.4, i.e. Chromium 102: syntax is lowered to that
// target; newer runtime APIs must be avoided or polyfilled by hand.
export default defineConfig({
  root,
  base: './',
  esbuild: { jsx: 'automatic' },
  plugins: [excalidrawFonts(), bundledPackages()],
  build: {
    target: 'chrome102',
    outDir,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      // The drawing component's menus come with "use client" lines meant for server
      // rendering; dropping them is right here, so they are not reported.
      onwarn(warning, warn) {
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
      output: {
        // The drawing component's font-subsetting worker imports its chunks itself:
        // each must stay a chunk of its own, and so must Vite's preload helper, or
        // the worker pulls in code that needs a document.
        manualChunks(id) {
          if (id.includes('vite/preload-helper')) return 'preload-helper';
          // React is shared by the window and the drawing component; left alone it
          // would be pulled into the component's first chunk, and the window's start
          // would load and run that chunk.
          if (/[\\/]node_modules[\\/](react|react-dom|scheduler)[\\/]/.test(id)) return 'react';
          const chunk = /@excalidraw[\\/]excalidraw[\\/]dist[\\/]prod[\\/](chunk-[^\\/]+)\.js$/.exec(id);
          if (chunk) return `excalidraw-${chunk[1]}`;
          return undefined;
        },
      },
    },
  },
  test: {
    root,
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'pagescripts/**/*.test.ts'],
    server: { deps: { inline: [/@excalidraw\/excalidraw/] } },
  },
});
