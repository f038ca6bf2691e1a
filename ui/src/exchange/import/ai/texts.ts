// The fixed texts of the "Import from a document (AI)" dialog, one set per variant.
export type AiVariant = 'checklist' | 'doc';

const USES_ANY_CHAT = 'Uses any AI chat — no account setup needed here.';

export const aiTexts = {
  checklist: {
    title: 'Import a checklist',
    subtitle: `Turn a Word doc, PDF, or notes into steps you can work through. ${USES_ANY_CHAT}`,
    placeholder: '{\n  "name": "…",\n  "sections": [ … ]\n}',
    create: 'Create checklist',
  },
  doc: {
    title: 'Import a reference doc',
    subtitle: `Turn a Word doc, PDF, or notes into a reference page, keeping the original wording and layout. ${USES_ANY_CHAT}`,
    placeholder: '{\n  "itemKind": "doc",\n  "name": "…",\n  "body": "…"\n}',
    create: 'Create doc',
  },
} as const;

export const stepTexts = {
  prompt: 'Get the conversion prompt',
  promptHint: 'Copy it, or save it as a file to keep for next time.',
  chat: 'Paste it into an AI chat',
  chatHint:
    'Open chatgpt.com (or any AI assistant), paste the prompt, then add your document underneath it and send.',
  answer: 'Paste the answer back here',
  answerHint: 'Copy the JSON it replies with and paste it below.',
  copied: 'Prompt copied to clipboard',
  notCopied: "Couldn't copy — use Download instead",
  saved: (path: string) => `Saved to ${path}`,
  saveTitle: 'Save conversion prompt',
  importing: 'Importing…',
};
