// Asked when saving under a name another drawing of the project has: a free name is
// offered, and a name that is taken too cannot be chosen.
import { useEffect, useRef, useState } from 'react';
import { DialogFrame } from '../../kit/Dialog';
import { firstFreeName, isTakenName } from '../rules';

export function ChooseName(props: {
  name: string;
  taken: readonly string[];
  onCancel: () => void;
  onChoose: (name: string) => void;
}) {
  const [text, setText] = useState(() => firstFreeName(props.name, props.taken));
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const taken = isTakenName(text, props.taken);
  const ok = text.trim() !== '' && !taken;
  return (
    <DialogFrame label="Choose another name" onClose={props.onCancel}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (ok) props.onChoose(text.trim());
        }}
      >
        <div className="vdl-dialog-head">
          <h2>There's already a diagram called “{props.name.trim()}”</h2>
          <p className="vdl-muted">Save this one under a name of its own.</p>
        </div>
        <div className="vdl-diagram-rename">
          <label>
            New name
            <input ref={input} aria-label="New name" value={text} onChange={(e) => setText(e.target.value)} />
          </label>
          {taken && <p className="vdl-diagram-taken">That name is taken too.</p>}
        </div>
        <div className="vdl-dialog-foot">
          <button type="button" className="vdl-button" onClick={props.onCancel}>
            Cancel
          </button>
          <button type="submit" className="vdl-button vdl-primary" disabled={!ok}>
            Save
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}
