// The Markdown language the editor parses with: CommonMark with the GitHub Flavored
// Markdown extensions, as the engine's renderer reads it. Its own keymap and paste
// handling are left out: the editor has its own rules for both.
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { EditorState, type Extension } from '@codemirror/state';

export const markdownSupport: Extension = markdown({
  base: markdownLanguage,
  addKeymap: false,
  completeHTMLTags: false,
  pasteURLAsLink: false,
});

/** A state of the text with the cursor or selection marked by "|" (cursor) or "[…]"-free anchors. */
export function stateOf(doc: string, anchor = 0, head = anchor, extensions: Extension[] = []): EditorState {
  return EditorState.create({
    doc,
    selection: { anchor, head },
    extensions: [markdownSupport, EditorState.allowMultipleSelections.of(true), ...extensions],
  });
}
