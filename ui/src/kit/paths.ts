// Path texts the pages share: a path's last component (its file or folder name), and
// which files are pictures a page places (by extension, the image types the engine
// knows the MIME type of, so a placed picture is always served as one).
/** The path's last component, after trailing separators (the whole path when it has none). */
export function lastComponent(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, '');
  const i = Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\'));
  const name = trimmed.slice(i + 1);
  return name || path;
}

/** The pictures a page places (others are attached as files). */
export const pictureExtensions = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg'];

/**
 * Whether the path names a picture a page places, by its extension (any case). A name
 * without a dot has no extension, as the engine reads it ("png" alone is no picture).
 */
export function isPicturePath(path: string): boolean {
  const name = lastComponent(path);
  const dot = name.lastIndexOf('.');
  return dot >= 0 && pictureExtensions.includes(name.slice(dot + 1).toLowerCase());
}
