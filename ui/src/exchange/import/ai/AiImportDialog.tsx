// "Import from a document (AI)": the three steps (get the prompt, paste it into an AI
// chat, paste the answer back) and "Create checklist"/"Create doc", which reads the
// answer in the engine and lands the item. Not closable while an import runs.
import { DialogFrame } from '../../../kit/Dialog';
import { DialogFoot } from '../../../kit/DialogFoot';
import type { LibraryOps } from '../../../library/ops';
import { aiTexts, stepTexts, type AiVariant } from './texts';
import { useAiImport } from './useAiImport';
import '../import.css';

export interface AiImportDialogProps {
  variant: AiVariant;
  ops: Pick<LibraryOps, 'addImportedItem'>;
  onClose: () => void;
  onDone: () => void;
}

export function AiImportDialog({ variant, ops, onClose, onDone }: AiImportDialogProps) {
  const t = aiTexts[variant];
  const s = useAiImport(variant, ops, onDone);
  return (
    <DialogFrame label={t.title} onClose={onClose} busy={s.busy} className="vdl-ai-import">
      <div className="vdl-dialog-head">
        <h2>{t.title}</h2>
        <p className="vdl-muted">{t.subtitle}</p>
      </div>
      <div className="vdl-ai-import-body">
        <ol className="vdl-ai-import-steps">
          <li>
            <h3>{stepTexts.prompt}</h3>
            <p>{stepTexts.promptHint}</p>
            <div className="vdl-ai-import-buttons">
              <button type="button" className="vdl-button" onClick={() => void s.copy()}>
                Copy prompt
              </button>
              <button type="button" className="vdl-button" onClick={() => void s.download()}>
                Download prompt
              </button>
              {s.notice && (
                <span className="vdl-ai-import-notice" role="status">
                  {s.notice}
                </span>
              )}
            </div>
          </li>
          <li>
            <h3>{stepTexts.chat}</h3>
            <p>{stepTexts.chatHint}</p>
          </li>
          <li>
            <h3>{stepTexts.answer}</h3>
            <p>{stepTexts.answerHint}</p>
            <textarea
              className="vdl-ai-import-answer"
              aria-label="The AI's answer"
              placeholder={t.placeholder}
              value={s.text}
              disabled={s.busy}
              spellCheck={false}
              onChange={(e) => s.setText(e.target.value)}
            />
            {s.error && (
              <p className="vdl-ai-import-error" role="alert">
                {s.error}
              </p>
            )}
          </li>
        </ol>
      </div>
      <DialogFoot
        busy={s.busy}
        onCancel={onClose}
        action={s.busy ? stepTexts.importing : t.create}
        actionDisabled={!s.canCreate}
        onAction={() => void s.create()}
      />
    </DialogFrame>
  );
}
