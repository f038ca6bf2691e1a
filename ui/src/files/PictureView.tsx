// The zoomable picture: fitted until the user zooms, one picture pixel per screen pixel
// at scale 1.
import { useRef, useState } from 'react';
import { pictureFit } from './model';
import { useAreaSize, useZoom } from './useZoom';

export function PictureView({ url, onFail }: { url: string; onFail: () => void }) {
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
        onError={onFail}
        onClick={(e) => {
          if (fitted) zoomTo(fit < 1 ? 1 : 2, e.clientX, e.clientY);
          else fitAgain();
        }}
      />
    </div>
  );
}
