// What one editor update changed, as a single change to the text before it: from the
// start of its first changed range to the end of its last. A key in a long text is then
// handed on as the few characters it touched, never as the whole text.
import type { ChangeSet, Text } from '@codemirror/state';
import type { TextEdit } from '../../library/ops';

export function changedPart(changes: ChangeSet, before: Text, after: Text): TextEdit {
  let fromA = before.length;
  let toA = 0;
  let fromB = after.length;
  let toB = 0;
  changes.iterChangedRanges((fa, ta, fb, tb) => {
    fromA = Math.min(fromA, fa);
    toA = Math.max(toA, ta);
    fromB = Math.min(fromB, fb);
    toB = Math.max(toB, tb);
  });
  if (toA < fromA) return { from: 0, to: 0, insert: '', length: before.length };
  return { from: fromA, to: toA, insert: after.sliceString(fromB, toB), length: before.length };
}
