// Whether this run offers update checks at all. Not before the sandbox detection has answered,
// never inside a Flatpak sandbox (its package manager owns updates), and never in a build
// without a version service (the Debian package: apt owns updates), where a check could only
// fail. The start-up check and the settings page's controls follow this one answer.

import { getUpdateEndpoint } from '../../bridge/commands';
import { useSettings } from '../../state/settings';

export function useUpdatesAllowed(): boolean {
  const { isFlatpak, isFlatpakResolved } = useSettings();
  return isFlatpakResolved && !isFlatpak && getUpdateEndpoint() !== '';
}
