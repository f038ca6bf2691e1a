// Files: the viewers, the files panel pieces, the attach zone and the file picker.
import '../../../assets/css/files.css';

export { AttachZone, notYetAttached, type AttachZoneProps } from './AttachZone';
export { FilePicker, filterFiles, type FilePickerProps } from './FilePicker';
export { ViewerHost } from './Viewer';
export { showInViewer, closeViewer, useViewerSlot, type ViewerFile } from './viewerSlot';
export { attachFiles } from './attach';
export { filesHost, fileRules } from '../host/files';
export { everyFile, linkedFoldersOf, type ListedFile } from './everyFile';
export {
  addDroppedFiles,
  addFile,
  copyIntoFolder,
  exportIntoFolder,
  linkFolder,
  setExportIntoFolder,
  type ExportIntoFolder,
  type FileToWrite,
} from './actions';
export { installFileDrops, useFileDrag, fileDragState, fileRowType, registerDropZone } from './fileDrag';
export { useWindowFileDrops } from './useWindowFileDrops';
export {
  announceFolderChange,
  folderStates,
  linkedFolderChanged,
  useFolderStates,
  useLinkedFolderScans,
} from './linkedFolders';
export { FileRow, LinkedFolders, openFile, useProjectFiles } from './SidebarFiles';
export { type FolderState, type FolderEntry } from './model';
