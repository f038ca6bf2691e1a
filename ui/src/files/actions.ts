// The files panel's actions: adding, removing and renaming a project's files, linking,
// locating and unlinking folders, and copying files into a linked folder. Questions are
// asked here, before the library operation is sent.
import { laterWork } from '../kit/later';
import { askThreeWay, confirm, reportError } from '../host/conventions';
import { dialog } from '../host/dialog';
import { fs } from '../host/fs';
import type { LibraryOps } from '../library/ops';
import type { Project, Resource } from '../library/types';
import { attachFiles } from './attach';
import { fileRules, filesHost, renameAttachment } from '../host/files';
import { announceFolderChange } from './linkedFolders';
import { namesHost } from '../host/names';
import { lastComponent } from '../kit/paths';
import { folderName } from './model';

/** "Add a file": the chosen files stay where they are. */
export async function addFile(ops: LibraryOps, project: Project): Promise<void> {
  const chosen = await dialog.open({ title: 'Add a file to this project', multiple: true });
  if (!chosen || chosen.length === 0) return;
  const have = new Set(project.files.map((f) => f.target));
  const refs: Resource[] = [];
  for (const path of chosen) {
    if (have.has(path)) continue;
    have.add(path);
    refs.push({ id: crypto.randomUUID(), label: lastComponent(path), kind: 'file', target: path });
  }
  if (refs.length) await ops.addFiles(project.id, refs);
}

/** Files dropped onto the window: stored in the attachments, then added to the project's files. */
export async function addDroppedFiles(ops: LibraryOps, project: Project, paths: string[]): Promise<void> {
  const refs = await attachFiles(paths);
  const have = new Set(project.files.map((f) => f.target));
  const fresh = refs.filter((r) => !have.has(r.target) && (have.add(r.target), true));
  if (fresh.length) await ops.addFiles(project.id, fresh);
}

/**
 * The question asked before removing a file from the project; a file without a label is
 * named by the last segment of its path, as the engine names it.
 */
export function removeQuestion(
  file: { label: string; target: string },
  usage: { attached: string[]; linked: string[] },
  retentionDays: number,
): string {
  const blocks = [`Delete “${file.label || lastComponent(file.target)}” from this project?`];
  if (usage.attached.length)
    blocks.push(['It will be removed from:', ...usage.attached.map((w) => `• ${w}`)].join('\n'));
  if (usage.linked.length)
    blocks.push(['Links to it will become plain text in:', ...usage.linked.map((w) => `• ${w}`)].join('\n'));
  blocks.push(`Recently deleted keeps it for ${retentionDays} days. The file itself stays on your computer.`);
  return blocks.join('\n\n');
}

export async function removeFile(ops: LibraryOps, project: Project, file: Resource): Promise<void> {
  const [usage, days] = await Promise.all([
    fileRules.fileUsage(project, file.target),
    namesHost.retentionDays(),
  ]);
  const ok = await confirm(removeQuestion(file, usage, days), {
    title: 'Delete file',
    kind: 'warning',
    okLabel: 'Delete',
    cancelLabel: 'Cancel',
  });
  if (ok) await ops.removeFile(project.id, file.target);
}

/** Renames the stored copy (for attachments) and relabels the file everywhere. */
export async function renameFile(ops: LibraryOps, project: Project, file: Resource, name: string) {
  const label = name.trim();
  if (!label || label === file.label) return;
  let target = file.target;
  try {
    target = await renameAttachment(file.target, label);
  } catch (e) {
    await reportError("Couldn't rename the file on disk", e);
    target = file.target;
  }
  await ops.renameFile(project.id, file.target, target, label);
}

export async function linkFolder(ops: LibraryOps, project: Project): Promise<void> {
  const path = await dialog.open({ title: 'Link a folder to this project', directory: true });
  if (typeof path === 'string' && path) await ops.linkFolder(project.id, path);
}

export async function locateFolder(ops: LibraryOps, project: Project, folder: string): Promise<void> {
  const path = await dialog.open({ title: `Find “${folderName(folder)}”`, directory: true });
  if (typeof path === 'string' && path) await ops.locateFolder(project.id, folder, path);
}

export async function unlinkFolder(ops: LibraryOps, project: Project, folder: string): Promise<void> {
  const ok = await confirm(
    `Stop showing “${folderName(folder)}” in Files?\n\nNothing in the folder is deleted. Files from it that are attached to steps or docs stay attached.`,
    { title: 'Unlink folder', kind: 'info', okLabel: 'Unlink', cancelLabel: 'Cancel' },
  );
  if (ok) await ops.unlinkFolder(project.id, folder);
}

/** A file to write into a folder: its name and where its bytes come from. */
export interface FileToWrite {
  name: string;
  source: { from: string } | { text: string } | { data: string };
}

/**
 * Copies files into a folder, asking before a name that is taken (Replace, Keep both or
 * Cancel); then asks the window's linked folders to be read again.
 */
export async function copyIntoFolder(folder: string, files: readonly FileToWrite[]): Promise<void> {
  try {
    const known = (await fs.list(folder)).map((e) => e.name);
    for (const file of files) {
      let name = file.name;
      let replace = false;
      const { clash, keepBoth } = await namesHost.unique(name, known);
      if (clash !== null) {
        const answer = await askThreeWay(
          `“${folderName(folder)}” already has “${name}”. Replace it with this one, or keep both?`,
          {
            title: 'A file with that name',
            yesLabel: 'Replace',
            noLabel: 'Keep both',
            cancelLabel: 'Cancel',
          },
        );
        if (answer === 'cancel') continue;
        if (answer === 'yes') {
          replace = true;
          name = clash;
        } else {
          name = keepBoth;
        }
      }
      await filesHost.copyInto(folder, name, file.source, replace);
      known.push(name);
    }
    announceFolderChange();
  } catch (e) {
    console.error('Could not copy into the linked folder', e);
    announceFolderChange();
    await reportError("Couldn't copy those files into the folder", e);
  }
}

/**
 * Exporting a checklist, doc or drawing into a linked folder needs the web page export's
 * builders; until they are connected here, the seam answers what to write (or null).
 */
export type ExportIntoFolder = (
  item: { kind: 'checklist' | 'doc' | 'diagram'; id: string },
  folder: string,
) => Promise<FileToWrite | null>;

let exportBuilder: ExportIntoFolder | null = null;

/** Connects the page export (called by the exchange side once it lands). */
export function setExportIntoFolder(build: ExportIntoFolder | null): void {
  exportBuilder = build;
}

export async function exportIntoFolder(
  item: { kind: 'checklist' | 'doc' | 'diagram'; id: string },
  folder: string,
  onNotice: (text: string) => void,
): Promise<void> {
  if (!exportBuilder) {
    onNotice(laterWork);
    return;
  }
  try {
    const file = await exportBuilder(item, folder);
    if (file) await copyIntoFolder(folder, [file]);
  } catch (e) {
    console.error('Could not save into the linked folder', e);
    await reportError("Couldn't save that into the folder", e);
  }
}
