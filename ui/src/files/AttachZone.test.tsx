import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Resource } from '../library/types';

const attachFiles = vi.fn<(paths: string[]) => Promise<Resource[]>>();
vi.mock('./attach', () => ({ attachFiles: (paths: string[]) => attachFiles(paths) }));
vi.mock('../host/ops', () => ({ events: { listen: () => () => {} } }));

const { AttachZone } = await import('./AttachZone');
const { dropZoneAt, fileDragState, fileRefType, fileRowType } = await import('./fileDrag');

/** A drop of a sidebar file row, as the browser would deliver it. */
function rowDrop(ref: { label: string; target: string; hash?: string }) {
  const event = new Event('drop', { bubbles: true, cancelable: true });
  const data: Record<string, string> = { [fileRowType]: ref.target, [fileRefType]: JSON.stringify(ref) };
  Object.defineProperty(event, 'dataTransfer', {
    value: { types: Object.keys(data), getData: (t: string) => data[t] ?? '', dropEffect: 'none' },
  });
  return event;
}

describe('AttachZone', () => {
  let host: HTMLDivElement;
  let root: ReturnType<typeof createRoot>;
  beforeEach(() => {
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
    attachFiles.mockReset();
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    act(() => fileDragState.set(false));
  });

  it('shows only while files are dragged, and attaches a dropped row once', async () => {
    const attached: Resource[] = [{ id: '1', kind: 'file', label: 'old', target: '/old.pdf' }];
    const onAttach = vi.fn();
    await act(async () => root.render(<AttachZone attached={attached} onAttach={onAttach} />));
    expect(host.textContent).toBe('');
    await act(async () => fileDragState.set(true));
    const zone = host.querySelector('[data-vdl="attach-zone"]')!;
    expect(zone.textContent).toBe('Drop to attach');

    await act(
      async () => void zone.dispatchEvent(rowDrop({ label: 'Plan', target: '/plan.pdf', hash: 'h' })),
    );
    expect(onAttach).toHaveBeenCalledTimes(1);
    const [ref] = onAttach.mock.calls[0][0] as Resource[];
    expect(ref).toMatchObject({ label: 'Plan', kind: 'file', target: '/plan.pdf', hash: 'h' });
    expect(ref.id).toMatch(/^[0-9a-f-]{36}$/);

    // Already here: nothing added, and the zone says so.
    await act(async () => void zone.dispatchEvent(rowDrop({ label: 'Old', target: '/old.pdf' })));
    expect(onAttach).toHaveBeenCalledTimes(1);
    expect(zone.textContent).toBe('That file is already here');
  });

  it('takes files from the computer through the drop point, reading "Adding…" meanwhile', async () => {
    let finish: (refs: Resource[]) => void = () => {};
    attachFiles.mockReturnValue(new Promise((r) => (finish = r)));
    const onAttach = vi.fn();
    await act(async () =>
      root.render(<AttachZone label="Drop to attach to this step" onAttach={onAttach} />),
    );
    await act(async () => fileDragState.set(true));
    const zone = host.querySelector('[data-vdl="attach-zone"]')!;
    expect(zone.textContent).toBe('Drop to attach to this step');
    // jsdom has no layout: find the zone's handler as the window's drop would.
    document.elementFromPoint = () => zone;
    const take = dropZoneAt(10, 10);
    expect(take).not.toBeNull();
    await act(async () => {
      fileDragState.set(false);
      take!(['/a.png', '/b.png']);
    });
    expect(attachFiles).toHaveBeenCalledWith(['/a.png', '/b.png']);
    expect(host.textContent).toBe('Adding…');
    await act(async () =>
      finish([
        { id: 'x', kind: 'file', label: 'a.png', target: '/data/attachments/1-a.png' },
        { id: 'y', kind: 'file', label: 'b.png', target: '/data/attachments/2-b.png' },
      ]),
    );
    expect(onAttach.mock.calls[0][0]).toHaveLength(2);
    expect(host.textContent).toBe('');
  });

  it('says so when a file from the computer is here already, though the drag has ended', async () => {
    // The stored copy has a new name each time; the content hash tells it is the same file.
    const attached: Resource[] = [
      { id: '1', kind: 'file', label: 'plan.pdf', target: '/data/attachments/1-plan.pdf', hash: 'h1' },
    ];
    attachFiles.mockResolvedValue([
      { id: 'x', kind: 'file', label: 'plan.pdf', target: '/data/attachments/2-plan.pdf', hash: 'h1' },
    ]);
    const onAttach = vi.fn();
    await act(async () => root.render(<AttachZone attached={attached} onAttach={onAttach} />));
    await act(async () => fileDragState.set(true));
    const zone = host.querySelector('[data-vdl="attach-zone"]')!;
    // While shown, the zone's host is a layer of its own, under the page's pinned heads.
    expect(host.classList.contains('vdl-attach-target')).toBe(true);
    document.elementFromPoint = () => zone;
    const take = dropZoneAt(10, 10)!;
    await act(async () => {
      fileDragState.set(false);
      take(['/home/me/plan.pdf']);
    });
    expect(onAttach).not.toHaveBeenCalled();
    expect(host.textContent).toBe('That file is already here');
  });
});
