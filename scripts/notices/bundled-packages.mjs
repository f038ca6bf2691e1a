// A Vite plugin that records which npm packages end up in the built interface: every
// module rendered into a chunk and every asset copied from a package (fonts, the PDF
// worker), by the package folder it came from. It writes the folders, sorted, to
// bundle-packages.json beside the output folder, for third-party-notices.mjs to read.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';

// The folder of the package a file belongs to: the nearest folder above it that has a
// package.json with a name, inside node_modules (a package's inner package.json files,
// e.g. {"type":"module"} in dist/, have no name and are passed over).
export function packageFolderOf(file) {
  const clean = file.replace(/^\0/, '').split('?')[0];
  if (!/[\\/]node_modules[\\/]/.test(clean)) return null;
  let dir = dirname(resolve(clean));
  while (/[\\/]node_modules[\\/]/.test(dir)) {
    const manifest = join(dir, 'package.json');
    if (existsSync(manifest)) {
      try {
        if (JSON.parse(readFileSync(manifest, 'utf8')).name) return dir;
      } catch {
        // An unreadable manifest is not the package's own; keep climbing.
      }
    }
    const up = dirname(dir);
    if (up === dir) break;
    dir = up;
  }
  return null;
}

export function bundledPackages() {
  const folders = new Set();
  let outDir = 'dist';
  let root = process.cwd();
  const note = (file) => {
    const folder = file && packageFolderOf(file);
    if (folder) folders.add(folder);
  };
  return {
    name: 'vandrel-bundled-packages',
    apply: 'build',
    configResolved(config) {
      root = config.root;
      outDir = resolve(config.root, config.build.outDir);
    },
    generateBundle(_options, bundle) {
      for (const output of Object.values(bundle)) {
        if (output.type === 'chunk') {
          for (const id of Object.keys(output.modules)) note(id);
          if (output.facadeModuleId) note(output.facadeModuleId);
        } else {
          for (const name of output.originalFileNames ?? []) note(resolve(root, name));
        }
      }
    },
    closeBundle() {
      writeFileSync(
        join(dirname(outDir), 'bundle-packages.json'),
        JSON.stringify([...folders].sort(), null, 1),
      );
    },
  };
}
