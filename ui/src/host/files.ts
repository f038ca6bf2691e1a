// The host's file work for the files panel, attach controls and viewers.
import { host } from './bridge';
import type { Resource } from '../library/types';
import type { FolderState } from '../files/model';

export const filesHost = {
  /** A linked folder's listing, read off the interface thread (main window only). */
  scanFolder: (path: string) => host.call<FolderState>('files.scanFolder', { path }),
  /** Copies files into the data folder's attachments under content names. */
  attach: (paths: string[]) => host.call<Resource[]>('files.attach', { paths }),
  /** Stores bytes made in the window (base64) under a content name; answers the file resource. */
  attachBytes: (name: string, data: string) => host.call<Resource>('files.attachBytes', { name, data }),
  /** Null, or the question before adding a file whose name the project's Files list has already. */
  diagramFileClash: (project: unknown, name: string) =>
    host.call<{
      existing: Resource;
      keepBoth: string;
      title: string;
      message: string;
      ok: string;
      cancel: string;
      other: string;
    } | null>('files.diagramFileClash', { project, name }),
  /**
   * Writes a file into a folder: from a file on disk, text or base64 bytes. Without
   * `replace` it fails when the name is taken; answers the written path.
   */
  copyInto: (
    folder: string,
    name: string,
    source: { from: string } | { text: string } | { data: string },
    replace: boolean,
  ) => host.call<string>('files.copyInto', { folder, name, replace, ...source }),
  /** A picture's size read from its header, and whether it is too large to draw here. */
  pictureSize: (path: string) =>
    host.call<{ width: number; height: number; tooLarge: boolean } | null>('files.pictureSize', { path }),
  /**
   * The one-page PDF showing a JPEG (base64) filling the page; page size in CSS pixels.
   * Written to `path` when given (answers null), else answered as base64.
   */
  pdfWrap: (args: {
    jpeg: string;
    imageWidth: number;
    imageHeight: number;
    pageWidth: number;
    pageHeight: number;
    path?: string;
  }) => host.call<string | null>('files.pdfWrap', args),
};

export interface ProjectFile {
  resource: Resource;
  where: string;
}

export const fileRules = {
  /** Every file the project uses, one per target, with its place, from the library the host holds. */
  projectFiles: (projectId: string) => host.call<ProjectFile[]>('files.projectFiles', { projectId }),
  /** Where a file is attached (resources) and linked (texts). */
  fileUsage: (project: unknown, target: string) =>
    host.call<{ attached: string[]; linked: string[] }>('files.fileUsage', { project, target }),
};

/** A stored attachment copied under a new label; answers the path to use from now on. */
export const renameAttachment = (path: string, label: string) =>
  host.call<string>('files.renameAttachment', { path, label });
