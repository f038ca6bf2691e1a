// The in-app viewer: a frame over the window showing one picture, video or PDF file.
import { useEffect, useState } from 'react';
import { reportError } from '../host/conventions';
import { localFileUrl } from '../host/fs';
import { opener } from '../host/opener';
import { PdfView } from './pdf/PdfView';
import { PictureView, type PictureFailure } from './PictureView';
import { closeViewer, useViewerSlot, type ViewerFile } from './viewerSlot';

async function openWithSystem(path: string) {
  try {
    await opener.openPath(path);
  } catch (e) {
    console.error('Failed to open file', path, e);
    await reportError(
      "Couldn't open file",
      new Error(`Could not open:\n${path}\n\n${(e as Error)?.message ?? e}`),
    );
  }
}

/** The window's viewer, shown while its slot is filled. */
export function ViewerHost() {
  const file = useViewerSlot();
  if (!file) return null;
  return <ViewerFrame key={`${file.kind}:${file.path}`} file={file} />;
}

function ViewerFrame({ file }: { file: ViewerFile }) {
  const [failed, setFailed] = useState<false | true | PictureFailure>(false);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        closeViewer();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  const url = localFileUrl(file.path);
  const openButton = (
    <button type="button" className="vdl-button" onClick={() => void openWithSystem(file.path)}>
      Open in default app
    </button>
  );
  return (
    <div
      className="vdl-viewer-backdrop"
      data-vdl="video-viewer"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) closeViewer();
      }}
    >
      <div
        className={`vdl-viewer-panel vdl-viewer-${file.kind}`}
        role="dialog"
        aria-modal="true"
        aria-label={file.name}
      >
        <div className="vdl-viewer-head">
          <span className="vdl-viewer-name" data-vdl="video-name" title={file.path}>
            {file.name}
          </span>
          {openButton}
          <button
            type="button"
            className="vdl-icon-button vdl-viewer-close"
            data-vdl="video-close"
            aria-label="Close"
            title="Close (Esc)"
            onClick={closeViewer}
          >
            ×
          </button>
        </div>
        <div className="vdl-viewer-body" data-vdl="video-body">
          {failed ? (
            <div className="vdl-viewer-failed" data-vdl="video-failed" role="alert">
              <p>
                {file.kind === 'video'
                  ? "This video's format can't be played here."
                  : failed !== true && failed.tooLarge
                    ? `This picture (${failed.width.toLocaleString('en-US')} × ${failed.height.toLocaleString('en-US')} pixels) is too large to show here.`
                    : "This file's format can't be shown here."}
              </p>
              {openButton}
            </div>
          ) : file.kind === 'video' ? (
            <video
              className="vdl-viewer-video"
              data-vdl="video-player"
              src={url}
              controls
              autoPlay
              playsInline
              onError={() => setFailed(true)}
            />
          ) : file.kind === 'image' ? (
            <PictureView path={file.path} url={url} onFail={(why) => setFailed(why ?? true)} />
          ) : (
            <PdfView path={file.path} url={url} onFail={() => setFailed(true)} />
          )}
        </div>
      </div>
    </div>
  );
}
