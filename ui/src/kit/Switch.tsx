// An on/off switch: a checkbox with the switch role, drawn as a track (`.vdl-switch` in
// the app's style sheet). The label is only for assistive tech; the row around it shows
// the visible text.
export interface SwitchProps {
  label: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (on: boolean) => void;
}

export function Switch({ label, checked, disabled, onChange }: SwitchProps) {
  return (
    <label className="vdl-switch">
      <input
        type="checkbox"
        role="switch"
        aria-label={label}
        checked={checked}
        disabled={disabled}
        onChange={(e) => onChange(e.target.checked)}
      />
      <span className="vdl-switch-track" aria-hidden="true" />
    </label>
  );
}
