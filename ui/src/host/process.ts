// Restarting the program (main window only), e.g. after an update is installed.
import { host } from './bridge';

export function restart(): Promise<null> {
  return host.call<null>('process.restart');
}
