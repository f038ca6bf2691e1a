import { describe, expect, it } from 'vitest';
import { anchoredPlacement } from '../kit/Popover';
import type { Resource } from '../library/types';
import { removeQuestion } from './actions';
import { notYetAttached } from './AttachZone';
import { filterFiles } from './FilePicker';

const file = (target: string, hash?: string, label = target): Resource => ({
  id: target,
  kind: 'file',
  label,
  target,
  ...(hash ? { hash } : {}),
});

describe('notYetAttached', () => {
  it('drops files attached by target or by non-empty hash, and repeats within the drop', () => {
    const attached = [file('/a.png', 'h1'), file('/b.pdf')];
    const dropped = [
      file('/a.png'),
      file('/copy of a.png', 'h1'),
      file('/c.txt'),
      file('/c.txt'),
      file('/d', ''),
    ];
    expect(notYetAttached(dropped, attached).map((r) => r.target)).toEqual(['/c.txt', '/d']);
    expect(notYetAttached([file('/b.pdf')], attached)).toEqual([]);
  });
});

describe('filterFiles', () => {
  const files = [
    { resource: file('/x/Stage plan.pdf', undefined, 'Stage plan.pdf'), where: 'Load-in › Stage' },
    { resource: file('/x/budget.xlsx', 'h2', 'budget.xlsx'), where: 'Project' },
    { resource: file('/shared/rota.txt', undefined, 'rota.txt'), where: 'Shared › Team' },
  ];
  it.each([
    ['', [], 3],
    ['STAGE', [], 1],
    ['team', [], 1], // matches the where text
    ['', [file('/elsewhere/budget.xlsx', 'h2')], 2], // attached by hash
    ['', [file('/x/Stage plan.pdf')], 2], // attached by target
    ['nothing', [], 0],
  ])('filter %j with %j attached leaves %i', (q, attached, n) => {
    expect(filterFiles(files, attached as Resource[], q as string)).toHaveLength(n as number);
  });
});

describe('anchoredPlacement', () => {
  const viewport = { width: 1000, height: 800 };
  const anchorAt = (top: number, left = 100) => ({ top, bottom: top + 20, left, right: left + 60 });
  it('opens below when the content fits there', () => {
    expect(anchoredPlacement(anchorAt(100), { width: 200, height: 300 }, viewport)).toEqual({
      top: 124,
      left: 100,
      maxHeight: 668,
    });
  });
  it('opens above when it does not fit below and there is more room above', () => {
    const p = anchoredPlacement(anchorAt(600), { width: 200, height: 300 }, viewport);
    expect(p.top).toBe(600 - 4 - 300);
    expect(p.maxHeight).toBe(588);
  });
  it('keeps 8 px from the edges, aligns right when asked, and never shrinks below 80 px', () => {
    expect(anchoredPlacement(anchorAt(100, 950), { width: 200, height: 50 }, viewport).left).toBe(792);
    expect(
      anchoredPlacement(anchorAt(100, 500), { width: 200, height: 50 }, viewport, { alignRight: true }).left,
    ).toBe(360);
    const tight = anchoredPlacement(
      anchorAt(760),
      { width: 200, height: 900 },
      { width: 1000, height: 800 },
      { maxHeight: 50 },
    );
    expect(tight.maxHeight).toBe(80);
  });
});

describe('removeQuestion', () => {
  it('lists where the file is attached and linked in blocks', () => {
    expect(
      removeQuestion(
        { label: 'plan.pdf', target: '/e/plan.pdf' },
        { attached: ['Project', 'Load-in › Stage'], linked: ['Notes'] },
        30,
      ),
    ).toBe(
      'Delete “plan.pdf” from this project?\n\nIt will be removed from:\n• Project\n• Load-in › Stage\n\n' +
        'Links to it will become plain text in:\n• Notes\n\n' +
        'Recently deleted keeps it for 30 days. The file itself stays on your computer.',
    );
    expect(removeQuestion({ label: 'a', target: '/e/b' }, { attached: [], linked: [] }, 30)).toBe(
      'Delete “a” from this project?\n\nRecently deleted keeps it for 30 days. The file itself stays on your computer.',
    );
  });

  it('names an unlabelled file by the last segment of its path, and says the days it is given', () => {
    expect(
      removeQuestion({ label: '', target: 'C:\\Event\\run sheet.pdf' }, { attached: [], linked: [] }, 14),
    ).toBe(
      'Delete “run sheet.pdf” from this project?\n\nRecently deleted keeps it for 14 days. The file itself stays on your computer.',
    );
  });
});
