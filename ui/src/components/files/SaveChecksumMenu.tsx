import { Button, Menu } from '@mantine/core';
import { IconCheck, IconChevronDown, IconDeviceFloppy } from '@tabler/icons-react';
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../bridge/commands';
import {
  type ChecksumEntry,
  type ChecksumFormat,
  saveChecksumFile,
} from '../../bridge/filesCommands';
import type { AlgorithmKey } from '../../lib/algorithms';
import { checksumFormatsFor, proposedChecksumName } from '../../lib/checksumFiles';
import { formatMessage } from '../../lib/formatMessage';
import { displayPath } from '../../lib/pagePath';
import { useLocale } from '../../state/settings';
import { COPY_FEEDBACK_MS } from '../feedback';
import { useMountedRef } from '../useMountedRef';

export interface SaveChecksumMenuProps {
  algorithm: AlgorithmKey;
  /** The folder the entries' paths start from, in page form. */
  root: string | null;
  /** Built when the user saves, not on every render. */
  entries: () => ChecksumEntry[];
  /** Changes when the rows do, which ends the success look. */
  subject: unknown;
  onError: (message: string) => void;
}

const FORMAT_LABEL_KEYS = {
  gnu: 'checksumFormatGnu',
  bsd: 'checksumFormatBsd',
  sfv: 'checksumFormatSfv',
} as const;

/** A menu of the checksum-list formats the chosen algorithm can be saved in. */
export function SaveChecksumMenu({
  algorithm,
  root,
  entries,
  subject,
  onError,
}: SaveChecksumMenuProps) {
  const { t } = useLocale();
  const mounted = useMountedRef();
  const [busy, setBusy] = useState(false);
  const busyGuard = useRef(false);
  const [savedFor, setSavedFor] = useState<unknown>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const shownRoot = root === null ? '' : displayPath(root);
  const save = async (format: ChecksumFormat) => {
    if (busyGuard.current) return;
    const list = entries();
    if (list.length === 0) return;
    busyGuard.current = true;
    setBusy(true);
    setSavedFor(null);
    clearTimeout(timer.current);
    try {
      const name = proposedChecksumName(format, algorithm, shownRoot);
      const written = await saveChecksumFile(format, algorithm, name, root, list);
      if (written && mounted.current) {
        setSavedFor(subject);
        timer.current = setTimeout(() => setSavedFor(null), COPY_FEEDBACK_MS);
      }
    } catch (reason) {
      if (mounted.current) onError(errorText(reason));
    } finally {
      busyGuard.current = false;
      if (mounted.current) setBusy(false);
    }
  };

  const saved = savedFor !== null && savedFor === subject;
  return (
    <Menu position="bottom-start" shadow="md">
      <Menu.Target>
        <Button
          variant="default"
          color={saved ? 'green' : undefined}
          loading={busy}
          leftSection={saved ? <IconCheck size={16} /> : <IconDeviceFloppy size={16} />}
          rightSection={<IconChevronDown size={16} />}
          data-testid="save-checksum-button"
          data-saved={saved || undefined}
        >
          {t.saveChecksumFile}
        </Button>
      </Menu.Target>
      <Menu.Dropdown>
        {checksumFormatsFor(algorithm).map((format) => (
          <Menu.Item
            key={format}
            onClick={() => void save(format)}
            data-testid={`save-checksum-${format}`}
          >
            {formatMessage(t[FORMAT_LABEL_KEYS[format]], {
              x: proposedChecksumName(format, algorithm, shownRoot),
            })}
          </Menu.Item>
        ))}
      </Menu.Dropdown>
    </Menu>
  );
}
