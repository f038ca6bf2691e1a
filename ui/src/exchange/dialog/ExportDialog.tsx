// The export dialog: the formats an item offers, whether its linked items and attached
// files come along (with their names, counts, sizes and warnings from the engine), and
// "Export…", which asks where and writes. It reports the written path and closes; a
// cancelled save dialog leaves it open; a failure is shown in the panel.
import { useEffect, useRef } from 'react';
import { DialogFrame } from '../../kit/Dialog';
import { DialogFoot } from '../../kit/DialogFoot';
import { Switch } from '../../kit/Switch';
import { filesHint, filesLabel, linkedHint, linkedLabel, progressText, tooMuchWarning } from './texts';
import { useExportDialog, type ExportTarget } from './useExportDialog';
import './exportDialog.css';

export interface ExportDialogProps {
  target: ExportTarget;
  /** The item's or project's name, for the heading (else the engine's, once known). */
  name?: string;
  onClose: () => void;
  onDone: (path: string) => void;
}

export function ExportDialog({ target, name, onClose, onDone }: ExportDialogProps) {
  const s = useExportDialog(target, onDone);
  const exportButton = useRef<HTMLButtonElement>(null);
  useEffect(() => exportButton.current?.focus(), []);
  const current = s.formats.find((f) => f.id === s.format) ?? s.formats[0];
  const linked = s.plan?.linked;
  const progress = s.progress ? progressText(s.progress.done, s.progress.total) : null;
  return (
    <DialogFrame label="Export" onClose={onClose} busy={s.busy} className="vdl-export-dialog">
      <div className="vdl-dialog-head">
        <h2>Export “{name ?? s.plan?.name ?? ''}”</h2>
        {s.formats.length === 1 && <p className="vdl-muted">{current.description}</p>}
      </div>
      <div className="vdl-export-body">
        {s.formats.length > 1 && (
          <fieldset className="vdl-export-formats" role="radiogroup" aria-label="Format">
            <legend>Format</legend>
            {s.formats.map((f) => (
              <label key={f.id} className="vdl-export-format">
                <input
                  type="radio"
                  name="vdl-export-format"
                  checked={s.format === f.id}
                  disabled={s.busy}
                  onChange={() => s.setFormat(f.id)}
                />
                <span>
                  <b>{f.name}</b>
                  <span className="vdl-setting-hint">{f.description}</span>
                </span>
              </label>
            ))}
          </fieldset>
        )}
        {s.linkedShown && linked && (
          <div className="vdl-setting" data-vdl="export-linked">
            <div className="vdl-setting-text">
              <div className="vdl-setting-label">{linkedLabel(linked.names.length)}</div>
              <div className="vdl-setting-hint">{linkedHint(linked.names, s.linkedOn)}</div>
              {s.linkedOn && linked.tooMuch && (
                <p className="vdl-export-warning" role="note">
                  {tooMuchWarning(linked.hub, linked.hubLinks)}
                </p>
              )}
            </div>
            <Switch
              label={linkedLabel(linked.names.length)}
              checked={s.linkedOn}
              disabled={s.busy}
              onChange={s.setLinkedOn}
            />
          </div>
        )}
        {s.filesShown && (
          <div className="vdl-setting" data-vdl="export-files">
            <div className="vdl-setting-text">
              <div className="vdl-setting-label">{filesLabel(s.fileCount, s.sizes?.size ?? null)}</div>
              <div className="vdl-setting-hint">{filesHint(s.filesOn)}</div>
              {s.filesOn && s.sizes?.warning && (
                <p className="vdl-export-warning" role="note">
                  {s.sizes.warning}
                </p>
              )}
            </div>
            <Switch
              label={filesLabel(s.fileCount, null)}
              checked={s.filesOn}
              disabled={s.busy}
              onChange={s.setFilesOn}
            />
          </div>
        )}
        {progress && (
          <p className="vdl-export-progress" role="status">
            {progress}
          </p>
        )}
        {s.failure && (
          <p className="vdl-export-failure" role="alert">
            Couldn't export: {s.failure}
          </p>
        )}
      </div>
      <DialogFoot
        busy={s.busy}
        onCancel={onClose}
        action={s.busy ? 'Exporting…' : 'Export…'}
        actionDisabled={s.busy || !s.plan}
        onAction={() => void s.start()}
        actionRef={exportButton}
      />
    </DialogFrame>
  );
}
