// Types of bundled-packages.mjs for the interface's Vite configuration.
import type { Plugin } from 'vite';

export function packageFolderOf(file: string): string | null;
export function bundledPackages(): Plugin;
