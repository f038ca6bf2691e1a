import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { RenameField, RenameInput, selectedEnd } from './RenameField';
import { mountedPerTest } from '../testing/mounted';

const mounted = mountedPerTest();

const key = (el: Element, k: string) =>
  act(() => void el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true })));
const input = () => mounted.host.querySelector('input')!;

describe('RenameInput', () => {
  it.each([
    ['Enter commits the text', (el: HTMLInputElement) => key(el, 'Enter'), 'Plan B'],
    ['leaving commits the text', (el: HTMLInputElement) => act(() => el.blur()), 'Plan B'],
    ['Escape cancels', (el: HTMLInputElement) => key(el, 'Escape'), null],
  ])('%s, and the owner hears it once', (_, end, want) => {
    const onDone = vi.fn();
    act(() => mounted.root.render(<RenameInput initial="Plan" label="Folder name" onDone={onDone} />));
    const el = input();
    expect(document.activeElement).toBe(el);
    el.value = 'Plan B';
    end(el);
    act(() => el.blur());
    key(el, 'Enter');
    expect(onDone.mock.calls).toEqual([[want]]);
  });

  it('keeps typed keys from the row and page around it', () => {
    const outside = vi.fn();
    act(() =>
      mounted.root.render(
        <div onKeyDown={outside} onClick={outside}>
          <RenameInput initial="Plan" label="Folder name" onDone={() => {}} />
        </div>,
      ),
    );
    key(input(), 'a');
    key(input(), 'Escape');
    act(() => input().click());
    expect(outside).not.toHaveBeenCalled();
  });

  it.each([
    ['report.pdf', true, 6],
    ['archive.tar.gz', true, 11],
    ['.env', true, 4],
    ['README', true, 6],
    ['report.pdf', false, 10],
  ])('opening %s (stem: %s) selects up to %i', (name, stem, end) => {
    expect(selectedEnd(name, stem)).toBe(end);
    act(() =>
      mounted.root.render(<RenameInput initial={name} label="File name" stem={stem} onDone={() => {}} />),
    );
    expect([input().selectionStart, input().selectionEnd]).toEqual([0, end]);
  });
});

describe('RenameField', () => {
  it.each([
    ['Enter', ['Plan B']],
    ['Escape', []],
  ])('opens on a click and closes on %s', (k, commits) => {
    const onCommit = vi.fn();
    const onOpenChange = vi.fn();
    act(() =>
      mounted.root.render(
        <RenameField text="Plan" title="Rename" onCommit={onCommit} onOpenChange={onOpenChange} />,
      ),
    );
    act(() => mounted.host.querySelector('button')!.click());
    expect(input().value).toBe('Plan');
    expect(input().className).toContain('vdl-name-field');
    input().value = 'Plan B';
    key(input(), k);
    expect(onCommit.mock.calls.map((c) => c[0])).toEqual(commits);
    expect(onOpenChange.mock.calls).toEqual([[true], [false]]);
    expect(mounted.host.querySelector('button.vdl-name-button')?.textContent).toBe('Plan');
  });

  it('leaving the field unchanged keeps a name changed elsewhere meanwhile', () => {
    const onCommit = vi.fn();
    const render = (text: string) =>
      act(() =>
        mounted.root.render(<RenameField text={text} title="Rename" startOpen onCommit={onCommit} />),
      );
    render('New doc');
    expect(input().value).toBe('New doc');
    render('Scratch');
    act(() => input().blur());
    expect(onCommit).not.toHaveBeenCalled();
  });
});
