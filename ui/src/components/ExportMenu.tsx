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
import { type ExportFormat, useHashDisplay, useLocale, useSettings } from '../state/settings';
import { useBriefSuccess } from './useBriefSuccess';

export const EXPORT_MENU_ENTRIES: readonly { id: ExportFormat; label: string; icon: TablerIcon }[] =
  [
    { id: 'csv', label: 'CSV', icon: IconFileSpreadsheet },
    { id: 'json', label: 'JSON', icon: IconBraces },
    { id: 'html', label: 'HTML', icon: IconFileCode },
    { id: 'txt', label: 'TXT', icon: IconFileText },
  ];

const ALL_FORMAT_LABELS = EXPORT_MENU_ENTRIES.map((entry) => entry.label).join(', ');

export interface ExportMenuProps<Row> {
  /**
   * The rows as shown, digests in the letter case on screen; built when the user exports, not on
   * every render. Nothing is exported when there are none.
   */
  rows: (uppercaseHashes: boolean) => readonly Row[];
  /** Saves the rows in a format: true when a file was written, false when the user dismissed. */
  write: (format: ExportFormat, rows: readonly Row[]) => Promise<boolean>;
  /** What the rows are now (a result list, a table's version): a change ends the success look. */
  subject: unknown;
  onError: (message: string) => void;
}

/**
 * The export button of every page with results: a split button whose main half exports the
 * current rows in the remembered format, and whose menu picks another and remembers it.
 */
export function ExportMenu<Row>({ rows, write, subject, onError }: ExportMenuProps<Row>) {
  const { t } = useLocale();
  const { exportFormat, setExportFormat } = useSettings();
  const { uppercaseHashes } = useHashDisplay();
  const feedback = useBriefSuccess(onError);

  const runExport = (format: ExportFormat) =>
    feedback.runAlone(() => {
      const shown = rows(uppercaseHashes);
      return shown.length === 0 ? null : write(format, shown);
    }, subject);

  const exported = feedback.isShown(subject);
  const color = exported ? 'green' : undefined;

  return (
    <Button.Group>
      <Button
        color={color}
        loading={feedback.busy}
        leftSection={exported ? <IconCheck size={16} /> : undefined}
        onClick={() => runExport(exportFormat)}
        data-testid="export-button"
        data-exported={exported || undefined}
      >
        {`${t.export} (${exportFormat.toUpperCase()})`}
      </Button>
      <Menu position="bottom-end" shadow="md">
        <Menu.Target>
          <Button
            color={color}
            disabled={feedback.busy}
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
                runExport(id);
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
