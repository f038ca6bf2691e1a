// The page of the active checklist or doc. The full checklist and doc pages replace
// this view; until then it shows what the item is.
import type { LibraryOps } from '../library/ops';
import { tickedCount, stepCount, type Checklist, type Doc, type Project } from '../library/types';

export interface ItemPageProps {
  project: Project;
  kind: 'checklist' | 'doc';
  item: Checklist | Doc;
  ops: LibraryOps;
}

export function ItemPage({ project, kind, item }: ItemPageProps) {
  const checklist = kind === 'checklist' ? (item as Checklist) : null;
  return (
    <article className="vdl-item-page" data-kind={kind} data-id={item.id}>
      <p className="vdl-kicker">{kind === 'checklist' ? 'Checklist' : 'Doc'}</p>
      <h1 className="vdl-item-title">{item.name || 'Untitled'}</h1>
      {checklist && (
        <>
          <p className="vdl-item-meta">
            {tickedCount(project, checklist)} of {stepCount(checklist)} steps done
          </p>
          {checklist.sections.map((s) => (
            <section key={s.id} className="vdl-outline">
              {s.name && <h2>{s.name}</h2>}
              <ol>
                {s.tasks.map((t) => (
                  <li key={t.id}>{t.title || 'Untitled step'}</li>
                ))}
              </ol>
            </section>
          ))}
        </>
      )}
      {kind === 'doc' && <pre className="vdl-doc-source">{(item as Doc).body}</pre>}
    </article>
  );
}
