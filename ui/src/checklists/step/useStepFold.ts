// What a step row keeps of its own: whether its explanation is unfolded, whether its
// pictures show, and whether its title is being renamed. Rows start as the details
// switch or the setting says; every press of the switch sets every row again, and
// opening the editor unfolds the row so the explanation shows once it closes.
import { useEffect, useRef, useState } from 'react';
import { detailsShown, type DetailsPulse } from '../logic';

export function useStepFold(pulse: DetailsPulse, stepsOpen: boolean, pictures: boolean, editorOpen: boolean) {
  const [open, setOpen] = useState(() => detailsShown(pulse, stepsOpen));
  const [picturesShown, setPicturesShown] = useState(pictures);
  const [renaming, setRenaming] = useState(false);
  const seen = useRef(pulse.count);
  useEffect(() => {
    if (pulse.count !== seen.current) {
      seen.current = pulse.count;
      setOpen(pulse.shown);
    }
  }, [pulse]);
  useEffect(() => {
    if (editorOpen) setOpen(true);
  }, [editorOpen]);
  return {
    open,
    toggleOpen: () => setOpen((o) => !o),
    picturesShown,
    togglePictures: () => setPicturesShown((p) => !p),
    renaming,
    setRenaming,
  };
}
