// The zoomable picture: fitted until the user zooms, one picture pixel per screen pixel
// at scale 1. A picture that does not load is asked about: one too large for the web
// engine to draw is told apart from one whose format cannot be shown.
import { useRef, useState } from 'react';
import { filesHost } from '../host/files';
import { pictureFit } from './model';
import { useAreaSize, useZoom } from './useZoom';

/** Why a picture was not shown, when its header says it is too large. */
export interface PictureFailure {
  width: number;
  height: number;
  tooLarge: boolean;
}

export function PictureView({
  path,
  url,
  onFail,
}: {
  path: string;
  url: string;
  onFail: (why?: PictureFailure) => void;
}) {
  const area = useRef<HTMLDivElement>(null);
  const img = useRef<HTMLImageElement>(null);
  const [natural, setNatural] = useState({ width: 0, height: 0 });
  const size = useAreaSize(area);
  const fit = pictureFit(size.width, size.height, natural.width, natural.height);
  const { scale, fitted, zoomTo, fitAgain } = useZoom(area, img, fit);
  const shown = natural.width > 0 ? { width: natural.width * scale, height: natural.height * scale } : {};
  return (
    <div className="vdl-picture-area" ref={area}>
      <img
        ref={img}
        className="vdl-picture"
        src={url}
        alt=""
        draggable={false}
        data-scale={scale}
        data-fitted={fitted ? 'true' : 'false'}
        style={{ ...shown, cursor: fitted ? 'zoom-in' : 'zoom-out' }}
        title={fitted ? 'Click or pinch to zoom' : 'Click to fit the window'}
        onLoad={(e) => {
          const ratio = window.devicePixelRatio || 1;
          const el = e.currentTarget;
          setNatural({ width: el.naturalWidth / ratio, height: el.naturalHeight / ratio });
        }}
        onError={() =>
          void filesHost.pictureSize(path).then(
            (size) => onFail(size?.tooLarge ? size : undefined),
            () => onFail(),
          )
        }
        onClick={(e) => {
          if (fitted) zoomTo(fit < 1 ? 1 : 2, e.clientX, e.clientY);
          else fitAgain();
        }}
      />
    </div>
  );
}
