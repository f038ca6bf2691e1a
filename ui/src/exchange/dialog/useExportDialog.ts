// The export dialog's state: the chosen format and switches (kept only while it is
// open), the engine's plan (names and counts, at once) and the files' sizes (measured
// by the host; an answer that arrives after a newer measurement started is dropped),
// and the export itself with its progress and failure.
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../host/conventions';
import { exchangeHost, type ExportKind, type ExportPlan, type ExportSizes } from '../../host/exchange';
import { runExport } from './runExport';
import { formatsOf, type FormatId } from './texts';

export interface ExportTarget {
  kind: ExportKind;
  id: string;
  kicker?: string;
}

export function useExportDialog(target: ExportTarget, onDone: (path: string) => void) {
  const formats = formatsOf[target.kind];
  const [format, setFormat] = useState<FormatId>(formats[0].id);
  const [linkedOn, setLinkedOn] = useState(true);
  const [filesOn, setFilesOn] = useState(true);
  const [plan, setPlan] = useState<ExportPlan | null>(null);
  const [sizes, setSizes] = useState<ExportSizes | null>(null);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const measuring = useRef(0);

  useEffect(() => {
    let live = true;
    exchangeHost.exportPlan(target.kind, target.id).then(
      (p) => live && setPlan(p),
      (e) => live && setFailure(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [target.kind, target.id]);

  const linkedShown = format === 'page' && target.kind !== 'project' && (plan?.linked?.names.length ?? 0) > 0;
  const linked = linkedShown && linkedOn;
  const fileCount = plan ? (linked ? plan.files.linked : plan.files.alone) : 0;
  const filesShown = fileCount > 0 && (format === 'page' || format === 'projectFile');

  useEffect(() => {
    const ticket = ++measuring.current;
    setSizes(null);
    exchangeHost.exportSizes({ kind: target.kind, id: target.id, linked, folder: format === 'folder' }).then(
      (s) => ticket === measuring.current && setSizes(s),
      () => undefined,
    );
  }, [target.kind, target.id, linked, format]);

  const start = async () => {
    if (busy || !plan) return;
    setBusy(true);
    setFailure(null);
    const stop = exchangeHost.onExportProgress((p) => setProgress(p));
    try {
      const path = await runExport(
        {
          kind: target.kind,
          id: target.id,
          format,
          attachments: filesShown && filesOn,
          linked,
          kicker: target.kicker,
        },
        plan,
      );
      if (path) return onDone(path);
    } catch (e) {
      console.error('Export failed', e);
      setFailure(errorText(e));
    } finally {
      stop();
      setBusy(false);
      setProgress(null);
    }
  };

  return {
    formats,
    format,
    setFormat,
    plan,
    linkedShown,
    linkedOn,
    setLinkedOn,
    filesShown,
    fileCount,
    filesOn,
    setFilesOn,
    sizes,
    busy,
    progress,
    failure,
    start,
  };
}
