// The engine's rules for the Markdown an editor inserts (links, pictures) and for
// storing pictures in the data folder, over the bridge.
import { host } from './bridge';
import { bytesToBase64 } from './fs';

export const markdownText = {
  normalizeAddress: (text: string) => host.call<string>('markdown.normalizeAddress', { text }),
  internalLink: (name: string, kind: 'checklist' | 'doc', id: string) =>
    host.call<string>('markdown.internalLinkMarkdown', { name, kind, id }),
  fileLink: (label: string, target: string) =>
    host.call<string>('markdown.fileLinkMarkdown', { label, target }),
  picture: (alt: string, target: string) => host.call<string>('markdown.pictureMarkdown', { alt, target }),
  pastedPictureName: (name: string, mime: string) =>
    host.call<string>('markdown.pastedPictureName', { name, mime }),
};

export const pictures = {
  /** Stores the bytes under their content name; answers the target "images/{content name}". */
  store: (data: Uint8Array, name: string) =>
    host.call<string>('pictures.store', { data: bytesToBase64(data), name }),
  storeFromFile: (path: string, name: string) => host.call<string>('pictures.storeFromFile', { path, name }),
};
