import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DiagramImport, ElementSkeleton } from '../../host/diagramIo';
import { bytesToBase64 } from '../../host/fs';
import { savedToComputerMessage } from './drawioExport';
import {
  inDrawingFonts,
  firstPageNotice,
  mermaidFailure,
  sceneFromImport,
  type DrawingComponent,
  type ImportTools,
} from './importDiagram';

// A stand-in for the drawing component that records what it was asked.
function fakeComponent(loaded?: Awaited<ReturnType<DrawingComponent['loadFromBlob']>>) {
  const calls: { skeletons: readonly ElementSkeleton[]; opts?: { regenerateIds: boolean } }[] = [];
  const blobs: Blob[] = [];
  const component: DrawingComponent = {
    convertToExcalidrawElements: (skeletons, opts) => {
      calls.push({ skeletons, opts });
      return skeletons.map((s) => ({ ...s, converted: true }));
    },
    loadFromBlob: async (blob) => {
      blobs.push(blob);
      return loaded ?? { elements: [], appState: {} };
    },
  };
  return { calls, blobs, tools: { component: async () => component } as ImportTools };
}

afterEach(() => vi.restoreAllMocks());

function bytesOf(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.readAsArrayBuffer(blob);
  });
}

describe('sceneFromImport', () => {
  it('converts draw.io descriptions with their ids kept and counts the pages left behind', async () => {
    const fake = fakeComponent();
    const mermaid = vi.fn();
    const read: DiagramImport = {
      kind: 'drawio',
      name: 'plan',
      pages: 3,
      skippedPages: 2,
      descriptions: [{ type: 'rectangle', id: 'drawio-a', x: 1, y: 2, width: 3, height: 4 }],
    };
    const { scene, skippedPages } = await sceneFromImport(read, { ...fake.tools, mermaid });
    expect(skippedPages).toBe(2);
    expect(fake.calls[0].opts).toEqual({ regenerateIds: false });
    expect(scene).toEqual({
      type: 'excalidraw',
      version: 2,
      elements: [{ type: 'rectangle', id: 'drawio-a', x: 1, y: 2, width: 3, height: 4, converted: true }],
      appState: { viewBackgroundColor: '#ffffff' },
      files: {},
    });
    // The Mermaid converter is heavy: only a Mermaid file loads it.
    expect(mermaid).not.toHaveBeenCalled();
  });

  it('puts draw.io texts and labels in the drawing fonts, leaving other families alone', () => {
    expect(
      inDrawingFonts([
        { type: 'text', text: 'Gate', fontFamily: 2 },
        { type: 'rectangle', label: { text: 'Stage', fontFamily: 2 } },
        { type: 'text', text: 'Code', fontFamily: 3 },
        { type: 'ellipse' },
      ]),
    ).toEqual([
      { type: 'text', text: 'Gate', fontFamily: 6 },
      { type: 'rectangle', label: { text: 'Stage', fontFamily: 6 } },
      { type: 'text', text: 'Code', fontFamily: 3 },
      { type: 'ellipse' },
    ]);
  });

  it('reads a scene embedded in a picture, without deleted elements', async () => {
    const fake = fakeComponent({
      elements: [{ id: 'a' }, { id: 'b', isDeleted: true }],
      appState: { viewBackgroundColor: 7 },
      files: { f: { dataURL: 'data:,' } },
    });
    const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);
    const { scene } = await sceneFromImport(
      { kind: 'excalidraw-in-picture', name: 'p', mimeType: 'image/png', data: bytesToBase64(bytes) },
      fake.tools,
    );
    expect(fake.blobs[0].type).toBe('image/png');
    expect(await bytesOf(fake.blobs[0])).toEqual(bytes);
    expect(scene.elements).toEqual([{ id: 'a' }]);
    expect(scene.appState).toEqual({ viewBackgroundColor: '#ffffff' });
    expect(scene.files).toEqual({ f: { dataURL: 'data:,' } });
  });

  it('turns Mermaid text into elements, or fails with the first line of the reason', async () => {
    const fake = fakeComponent();
    const ok = await sceneFromImport(
      { kind: 'mermaid', name: 'flow', text: 'flowchart LR\nA-->B' },
      {
        ...fake.tools,
        mermaid: async () => async (text) => ({ elements: [{ type: 'rectangle', id: text.slice(0, 9) }] }),
      },
    );
    expect(ok.scene.elements).toEqual([{ type: 'rectangle', id: 'flowchart', converted: true }]);
    expect(ok.scene.files).toEqual({});

    const failing = sceneFromImport(
      { kind: 'mermaid', name: 'flow', text: 'nonsense' },
      {
        ...fake.tools,
        mermaid: async () => async () => {
          throw new Error('Parse error on line 1:\nnonsense\n^');
        },
      },
    );
    await expect(failing).rejects.toThrow("That Mermaid chart couldn't be read. Parse error on line 1:");
  });
});

describe('messages', () => {
  it.each([
    [new Error('Lexical error\nmore'), "That Mermaid chart couldn't be read. Lexical error"],
    [new Error(''), "That Mermaid chart couldn't be read."],
    ['No diagram type detected', "That Mermaid chart couldn't be read. No diagram type detected"],
    [{}, "That Mermaid chart couldn't be read."],
  ])('Mermaid failure %#', (error, text) => {
    expect(mermaidFailure(error)).toBe(text);
  });

  it('names the pages and the elements left out', () => {
    expect(firstPageNotice(3)).toBe(
      'Only the first page came in. The file has 3 pages — save each one from draw.io as its own file to bring the others in.',
    );
    expect(savedToComputerMessage(0)).toBe('Saved to your computer');
    expect(savedToComputerMessage(1)).toBe(
      "Saved to your computer. One thing draw.io can't show was left out.",
    );
    expect(savedToComputerMessage(4)).toBe(
      "Saved to your computer. 4 things draw.io can't show were left out.",
    );
  });
});
