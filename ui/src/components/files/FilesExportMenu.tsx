import { Button, Menu } from '@mantine/core';
import { IconCheck, IconChevronDown } from '@tabler/icons-react';
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../bridge/commands';
import { type ExportedFile, exportFileHashes } from '../../bridge/filesCommands';
import { type ExportFormat, useLocale, useSettings } from '../../state/settings';
import { EXPORT_MENU_ENTRIES } from '../ExportMenu';
import { COPY_FEEDBACK_MS } from '../feedback';
import { useMountedRef } from '../useMountedRef';

const ALL_FORMAT_LABELS = EXPORT_MENU_ENTRIES.map((entry) => entry.label).join(', ');

export interface FilesExportMenuProps {
  /** Built when the user exports, not on every render. */
  files: () => ExportedFile[];
  /** Changes when the rows do, which ends the success look. */
  subject: unknown;
  onError: (message: string) => void;
}

/** The export split button of the single-file page, for the many-files table. */
export function FilesExportMenu({ files, subject, onError }: FilesExportMenuProps) {
  const { t } = useLocale();
  const { exportFormat, setExportFormat } = useSettings();
  const mounted = useMountedRef();
  const [busy, setBusy] = useState(false);
  const busyGuard = useRef(false);
  const [exportedFor, setExportedFor] = useState<unknown>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const runExport = async (format: ExportFormat) => {
    if (busyGuard.current) return;
    const list = files();
    if (list.length === 0) return;
    busyGuard.current = true;
    setBusy(true);
    clearTimeout(timer.current);
    setExportedFor(null);
    try {
      const written = await exportFileHashes(format, list);
      if (written && mounted.current) {
        setExportedFor(subject);
        timer.current = setTimeout(() => setExportedFor(null), COPY_FEEDBACK_MS);
      }
    } catch (reason) {
      if (mounted.current) onError(errorText(reason));
    } finally {
      busyGuard.current = false;
      if (mounted.current) setBusy(false);
    }
  };

  const exported = exportedFor !== null && exportedFor === subject;
  const color = exported ? 'green' : undefined;
  return (
    <Button.Group>
      <Button
        color={color}
        loading={busy}
        leftSection={exported ? <IconCheck size={16} /> : undefined}
        onClick={() => void runExport(exportFormat)}
        data-testid="files-export-button"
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
            data-testid="files-export-menu-toggle"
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
              data-testid={`files-export-format-${id}`}
            >
              {label}
            </Menu.Item>
          ))}
        </Menu.Dropdown>
      </Menu>
    </Button.Group>
  );
}
