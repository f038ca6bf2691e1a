// Every file of a project: its own files (with their places), then the files of its
// linked folders that are read ("ok"), whose paths are not listed yet.
import type { Project, Resource } from '../library/types';
import { fileRules, type ProjectFile } from '../host/files';
import { folderName, type FolderState } from './model';

export interface ListedFile {
  resource: Resource;
  where: string;
  /** Listed from a linked folder rather than kept by the project. */
  linked?: boolean;
}

/** The project's linked folders (absent when none). */
export function linkedFoldersOf(project: Project | undefined): string[] {
  const f = project?.folders;
  return Array.isArray(f) ? (f.filter((x) => typeof x === 'string') as string[]) : [];
}

export function folderFiles(
  folders: readonly string[],
  states: Readonly<Record<string, FolderState>>,
  seen: Set<string>,
): ListedFile[] {
  const out: ListedFile[] = [];
  for (const folder of folders) {
    const state = states[folder];
    if (state?.status !== 'ok') continue;
    for (const f of state.files) {
      if (seen.has(f.path)) continue;
      seen.add(f.path);
      out.push({
        resource: { id: f.path, label: f.name, kind: 'file', target: f.path },
        where: [folderName(folder), ...f.folders].join(' › '),
        linked: true,
      });
    }
  }
  return out;
}

export async function everyFile(
  project: Project,
  states: Readonly<Record<string, FolderState>>,
): Promise<ListedFile[]> {
  const own: ProjectFile[] = await fileRules.projectFiles(project.id);
  const seen = new Set(own.map((f) => f.resource.target));
  return [...own, ...folderFiles(linkedFoldersOf(project), states, seen)];
}
