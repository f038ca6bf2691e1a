// Attaching files from the computer: copies into the data folder's attachments under
// content names, one file reference per file.
import { reportError } from '../host/conventions';
import type { Resource } from '../library/types';
import { filesHost } from '../host/files';

/** The references of the stored copies; on failure reports it and answers none. */
export async function attachFiles(paths: string[]): Promise<Resource[]> {
  if (paths.length === 0) return [];
  try {
    return await filesHost.attach(paths);
  } catch (e) {
    console.error('Could not add dropped files', e);
    await reportError("Couldn't add those files", e);
    return [];
  }
}
