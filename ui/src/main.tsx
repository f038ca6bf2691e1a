import { createRoot } from 'react-dom/client';
import '@fontsource/barlow/400.css';
import '@fontsource/barlow/500.css';
import '@fontsource/barlow/600.css';
import '@fontsource/barlow-condensed/500.css';
import '@fontsource/barlow-condensed/600.css';
import '@fontsource/barlow-condensed/700.css';
import '../../assets/css/base.css';
import { App } from './app/App';
import { parsePopoutAddress } from './app/popout/address';
import { PopoutRoot } from './app/popout/PopoutRoot';

// A window whose address names an item is a pop-out for it; any other is the main window.
const popout = parsePopoutAddress(window.location.search);
const root = document.getElementById('root');
if (root) createRoot(root).render(popout ? <PopoutRoot target={popout} /> : <App />);
