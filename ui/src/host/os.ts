// Operating-system information. Every page has it from the start (`hostOs`); asking
// the host again is allowed in the main window only.
import { host, hostOs, type HostOs } from './bridge';

export { hostOs };
export type { HostOs };

export const os = {
  /** The published platform information, without a call. */
  current: (): HostOs => hostOs,
  /** Asks the host (main window only). */
  info: () => host.call<HostOs>('os.info'),
};
