import { useEffect, useState } from 'react';
import { app } from '../host/ops';
import { libraryService, LibraryMirror } from '../library/service';
import { ChecklistPage, type ChecklistPageSettings } from '../checklists/ChecklistPage';
import type { Checklist, ItemRef, Project } from '../checklists/types';

// A stand-in shell until the main window lands: the active project's checklist.
type Lib = { projects: Project[]; activeProjectId: string; active?: ItemRef | null };

function readSettings(): ChecklistPageSettings {
  let s: Record<string, unknown> = {};
  try {
    s = JSON.parse(localStorage.getItem('vandrel:settings') ?? '{}') ?? {};
  } catch {
    s = {};
  }
  return { pictures: s.pictures !== false, stepsOpen: s.stepsOpen === true };
}

export function App() {
  const [mirror, setMirror] = useState<LibraryMirror<Lib> | null>(null);
  const [lib, setLib] = useState<Lib | null>(null);
  const [settings, setSettings] = useState(readSettings);
  useEffect(() => {
    libraryService.load<Lib>().then((r) => {
      if (r.status !== 'ok') return;
      const m = new LibraryMirror(r.library);
      m.subscribe(setLib);
      setMirror(m);
      setLib(r.library);
    });
    const onStorage = () => setSettings(readSettings());
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);
  if (!mirror || !lib) return <p className="vdl-root">Loading…</p>;
  const project = lib.projects.find((p) => p.id === lib.activeProjectId) ?? lib.projects[0];
  const checklist: Checklist | undefined =
    project?.checklists.find((c) => lib.active?.kind === 'checklist' && c.id === lib.active.id) ??
    project?.checklists[0];
  if (!project || !checklist) return <p className="vdl-root">Nothing selected</p>;
  const apply = (op: Record<string, unknown> & { op: string }) =>
    mirror.apply(op).catch((e) => console.error(e));
  // End-to-end tests change the library under an open page through this.
  (window as unknown as { vdlApply: typeof apply }).vdlApply = apply;
  return (
    <div style={{ height: '100%', overflow: 'auto' }}>
      <ChecklistPage
        key={checklist.id}
        project={project}
        checklist={checklist}
        settings={settings}
        toggleTasks={(taskIds, done) =>
          apply({ op: 'toggleTasks', projectId: project.id, checklistId: checklist.id, taskIds, done })
        }
        updateChecklist={(c) => apply({ op: 'updateChecklist', projectId: project.id, checklist: c })}
        navigate={(item) => apply({ op: 'select', item })}
        openPopout={() => {}}
        exportPage={() => {}}
      />
      <HostCheck />
    </div>
  );
}

// Kept from the placeholder shell: the start-up test asks the host through it.
function HostCheck() {
  const [answer, setAnswer] = useState('');
  const check = () =>
    app.info().then(
      (info) => setAnswer(`${info.name} ${info.version} in window ${info.label}`),
      (e) => setAnswer(`The host did not answer: ${(e as Error).message}`),
    );
  return (
    <footer style={{ padding: '0 2rem 2rem', maxWidth: 1160, margin: '0 auto', opacity: 0.6 }}>
      <button type="button" onClick={check}>
        Check the host
      </button>
      <output data-testid="host-answer">{answer}</output>
    </footer>
  );
}
