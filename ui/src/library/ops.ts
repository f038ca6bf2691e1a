// One typed function per library operation; callers never spell operation names.
import type { LibraryMirror } from './service';
import { expectNewItem } from './fresh';
import type { ArchiveEntry, Checklist, Doc, FolderKind, ItemKind, ItemRef, Library, Resource } from './types';

export type Mirror = LibraryMirror<Library>;

/**
 * One change to a text: the UTF-16 units [from, to) replaced by `insert`, made against a
 * text `length` units long (the engine refuses it when it holds a text of another length).
 */
export interface TextEdit {
  from: number;
  to: number;
  insert: string;
  length: number;
}

export function libraryOps(mirror: Mirror) {
  const op = (name: string, args: Record<string, unknown> = {}) => mirror.apply({ op: name, ...args });
  return {
    select: (item: ItemRef | null) => op('select', { item }),
    selectProject: (projectId: string) => op('selectProject', { projectId }),
    addProject: () => op('addProject'),
    renameProject: (projectId: string, name: string) => op('renameProject', { projectId, name }),
    deleteProject: (projectId: string) => op('deleteProject', { projectId }),
    // The page of the new item opens with its name ready to rename.
    addChecklist: () => (expectNewItem('checklist'), op('addChecklist')),
    addDoc: () => (expectNewItem('doc'), op('addDoc')),
    rename: (kind: ItemKind, id: string, name: string) => op('rename', { kind, id, name }),
    remove: (kind: ItemKind, id: string) => op('remove', { kind, id }),
    updateChecklist: (projectId: string, checklist: Checklist) =>
      op('updateChecklist', { projectId, checklist }),
    updateDoc: (projectId: string, doc: Doc) => op('updateDoc', { projectId, doc }),
    /** A change to a doc's body as the editor made it: the same as updateDoc with the new body. */
    editDocText: (projectId: string, docId: string, edit: TextEdit) =>
      op('editDocText', { projectId, docId, ...edit }),
    toggleTasks: (projectId: string, checklistId: string, taskIds: string[], done: boolean) =>
      op('toggleTasks', { projectId, checklistId, taskIds, done }),
    startRun: (projectId: string, checklistId: string) => op('startRun', { projectId, checklistId }),
    deleteRun: (projectId: string, runId: string) => op('deleteRun', { projectId, runId }),
    restore: (entry: ArchiveEntry) => op('restore', { entry }),
    purge: (entry: ArchiveEntry) => op('purge', { entry }),
    setDiagramListed: (projectId: string, id: string, listed: boolean, name?: string) =>
      op('setDiagramListed', { projectId, id, listed, ...(name !== undefined ? { name } : {}) }),
    removeDiagram: (id: string) => op('removeDiagram', { id }),
    renameDiagram: (projectId: string, id: string, name: string) =>
      op('renameDiagram', { projectId, id, name }),
    touchDiagram: (projectId: string, id: string) => op('touchDiagram', { projectId, id }),
    addStoredDiagramFile: (projectId: string, added: Resource[], replacedId: string | null) =>
      op('addStoredDiagramFile', { projectId, added, replacedId }),
    addFiles: (projectId: string, files: Resource[]) => op('addFiles', { projectId, files }),
    removeFile: (projectId: string, target: string) => op('removeFile', { projectId, target }),
    renameFile: (projectId: string, oldTarget: string, newTarget: string, label: string) =>
      op('renameFile', { projectId, oldTarget, newTarget, label }),
    linkFolder: (projectId: string, path: string) => op('linkFolder', { projectId, path }),
    unlinkFolder: (projectId: string, path: string) => op('unlinkFolder', { projectId, path }),
    locateFolder: (projectId: string, path: string, newPath: string) =>
      op('locateFolder', { projectId, path, newPath }),
    addImportedItem: (kind: 'project' | 'checklist' | 'doc', item: unknown) =>
      op('addImportedItem', { kind, item }),
    edit: (edit: { type: string } & Record<string, unknown>) => op('edit', { edit }),
    // Folders of the sidebar.
    addGroup: async (projectId: string, kind: FolderKind, parent: string | null) => {
      const lib = await op('addGroup', { projectId, kind, parent });
      // The new folder is the last path the engine stored for that kind.
      const list = lib.projects.find((p) => p.id === projectId)?.groups?.[kind] ?? [];
      return list[list.length - 1] ?? null;
    },
    moveGroup: (projectId: string, kind: FolderKind, path: string, parent: string | null) =>
      op('moveGroup', { projectId, kind, path, parent }),
    renameGroup: (projectId: string, kind: FolderKind, path: string, name: string) =>
      op('renameGroup', { projectId, kind, path, name }),
    deleteGroup: (projectId: string, kind: FolderKind, path: string) =>
      op('deleteGroup', { projectId, kind, path }),
    moveToGroup: (projectId: string, kind: FolderKind, id: string, group: string | null) =>
      op('moveToGroup', { projectId, kind, id, group }),
  };
}

export type LibraryOps = ReturnType<typeof libraryOps>;
