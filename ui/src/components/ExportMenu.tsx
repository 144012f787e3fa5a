import { Button, Menu } from '@mantine/core';
import {
  IconBraces,
  IconCheck,
  IconChevronDown,
  IconFileCode,
  IconFileSpreadsheet,
  IconFileText,
  type TablerIcon,
} from '@tabler/icons-react';
import { useEffect, useRef, useState } from 'react';
import { errorText, exportHashes, type HashResult } from '../bridge/commands';
import { applyHashCaseToList } from '../lib/formatHash';
import { type ExportFormat, useHashDisplay, useLocale, useSettings } from '../state/settings';
import { COPY_FEEDBACK_MS } from './feedback';
import { useMountedRef } from './useMountedRef';

export const EXPORT_MENU_ENTRIES: readonly { id: ExportFormat; label: string; icon: TablerIcon }[] =
  [
    { id: 'csv', label: 'CSV', icon: IconFileSpreadsheet },
    { id: 'json', label: 'JSON', icon: IconBraces },
    { id: 'html', label: 'HTML', icon: IconFileCode },
    { id: 'txt', label: 'TXT', icon: IconFileText },
  ];

const ALL_FORMAT_LABELS = EXPORT_MENU_ENTRIES.map((entry) => entry.label).join(', ');

export interface ExportMenuProps {
  hashes: readonly HashResult[] | null;
  onError: (message: string) => void;
}

/** A split button: the main half exports in the remembered format, the menu picks another. */
export function ExportMenu({ hashes, onError }: ExportMenuProps) {
  const { t } = useLocale();
  const { exportFormat, setExportFormat } = useSettings();
  const { uppercaseHashes } = useHashDisplay();
  const mounted = useMountedRef();
  const [busy, setBusy] = useState(false);
  // The rendered flag lags a render behind; the guard stops a second click before the redraw.
  const busyGuard = useRef(false);
  const [exportedList, setExportedList] = useState<readonly HashResult[] | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const runExport = async (format: ExportFormat) => {
    if (!hashes || hashes.length === 0 || busyGuard.current) return;
    const list = hashes;
    busyGuard.current = true;
    setBusy(true);
    clearTimeout(timer.current);
    setExportedList(null);
    try {
      const written = await exportHashes(format, applyHashCaseToList(list, uppercaseHashes));
      if (written && mounted.current) {
        setExportedList(list);
        timer.current = setTimeout(() => setExportedList(null), COPY_FEEDBACK_MS);
      }
    } catch (reason) {
      if (mounted.current) onError(errorText(reason));
    } finally {
      busyGuard.current = false;
      if (mounted.current) setBusy(false);
    }
  };

  const exported = exportedList !== null && exportedList === hashes;
  const color = exported ? 'green' : undefined;

  return (
    <Button.Group>
      <Button
        color={color}
        loading={busy}
        leftSection={exported ? <IconCheck size={16} /> : undefined}
        onClick={() => void runExport(exportFormat)}
        data-testid="export-button"
        data-exported={exported || undefined}
      >
        {`${t.export} (${exportFormat.toUpperCase()})`}
      </Button>
      <Menu position="bottom-end" shadow="md">
        <Menu.Target>
          <Button
            color={color}
            disabled={busy}
            px={8}
            aria-label={`${t.export} (${ALL_FORMAT_LABELS})`}
            data-testid="export-menu-toggle"
          >
            <IconChevronDown size={16} />
          </Button>
        </Menu.Target>
        <Menu.Dropdown>
          {EXPORT_MENU_ENTRIES.map(({ id, label, icon: Icon }) => (
            <Menu.Item
              key={id}
              leftSection={<Icon size={16} />}
              rightSection={id === exportFormat ? <IconCheck size={14} /> : undefined}
              onClick={() => {
                setExportFormat(id);
                void runExport(id);
              }}
              data-testid={`export-format-${id}`}
            >
              {label}
            </Menu.Item>
          ))}
        </Menu.Dropdown>
      </Menu>
    </Button.Group>
  );
}
