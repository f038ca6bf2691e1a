// The Markdown editor used for every Markdown text: a doc's body, a checklist's
// description and a step's explanation.
//
// <MarkdownEditor
//   value={text}                 // the Markdown text; when it changes from outside and differs
//                                // from the editor's text, the editor's text is replaced by it
//   onChange={(text) => …}       // called with the whole new text after every change
//   placeholder="…"              // shown while the text is empty
//   tall                         // the taller variant (docs)
//   onDone={() => …}             // optional: shows "Done editing" at the end of the toolbar
//   initialCursor={offset}       // optional: source offset (UTF-16) to open at; clamped, scrolled
//                                // to the middle, and the editor takes the focus
//   autoFocus                    // optional: take the focus when created (without initialCursor)
//   ariaLabel="…"                // optional: accessible name of the text area
// />
//
// Ctrl+Enter (⌘Enter) inserts nothing; its keydown event bubbles out of the editor,
// so the page around it closes the editor from its own onKeyDown. The editor reads
// the library context (useLibrary) for checklists, docs, diagrams, currentId,
// openDiagram and attachFiles, so it must be rendered inside a LibraryProvider.
export { MarkdownEditor, type MarkdownEditorProps } from './MarkdownEditor';
