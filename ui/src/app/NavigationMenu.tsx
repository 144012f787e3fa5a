import { Divider, NavLink, Stack } from '@mantine/core';
import {
  IconFile,
  IconFileCheck,
  IconFiles,
  IconFileText,
  IconHelpCircle,
  IconInfoCircle,
  IconKey,
  IconSettings,
} from '@tabler/icons-react';
import { type MouseEvent, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { errorText, openHelpDocumentation } from '../bridge/commands';
import { useLocale } from '../state/settings';

export interface NavigationMenuProps {
  onNavigate: () => void;
  onError: (message: string) => void;
}

export function NavigationMenu({ onNavigate, onError }: NavigationMenuProps) {
  const { t } = useLocale();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const [groupOpened, setGroupOpened] = useState(true);
  const helpBusy = useRef(false);

  const goTo = (target: string) => (event: MouseEvent) => {
    // The entries are real links for the keyboard and screen readers; routing stays in-page.
    event.preventDefault();
    onNavigate();
    if (pathname === target) return;
    // The start path "/" already shows the file page; keep it rather than push "/file".
    if (target === '/file' && pathname === '/') return;
    navigate(target);
  };

  const openHelp = () => {
    onNavigate();
    if (helpBusy.current) return;
    helpBusy.current = true;
    openHelpDocumentation()
      .catch((reason: unknown) => onError(errorText(reason)))
      .finally(() => {
        helpBusy.current = false;
      });
  };

  return (
    <Stack gap="xs">
      <NavLink
        component="button"
        label={t.cryptography}
        leftSection={<IconKey size={18} />}
        opened={groupOpened}
        onChange={setGroupOpened}
        childrenOffset={24}
        data-testid="nav-cryptography"
      >
        <NavLink
          href="/file"
          label={t.file}
          leftSection={<IconFile size={16} />}
          active={pathname === '/' || pathname === '/file'}
          onClick={goTo('/file')}
          data-testid="nav-file"
        />
        <NavLink
          href="/text"
          label={t.text}
          leftSection={<IconFileText size={16} />}
          active={pathname === '/text'}
          onClick={goTo('/text')}
          data-testid="nav-text"
        />
        <NavLink
          href="/files"
          label={t.manyFiles}
          leftSection={<IconFiles size={16} />}
          active={pathname === '/files'}
          onClick={goTo('/files')}
          data-testid="nav-files"
        />
        <NavLink
          href="/verify"
          label={t.verify}
          leftSection={<IconFileCheck size={16} />}
          active={pathname === '/verify'}
          onClick={goTo('/verify')}
          data-testid="nav-verify"
        />
      </NavLink>
      <Divider />
      <NavLink
        href="/settings"
        label={t.settings}
        leftSection={<IconSettings size={18} />}
        active={pathname === '/settings'}
        onClick={goTo('/settings')}
        data-testid="nav-settings"
      />
      <Divider />
      <NavLink
        component="button"
        label={t.help}
        leftSection={<IconHelpCircle size={18} />}
        onClick={openHelp}
        data-testid="nav-help"
      />
      <NavLink
        href="/about"
        label={t.about}
        leftSection={<IconInfoCircle size={18} />}
        active={pathname === '/about'}
        onClick={goTo('/about')}
        data-testid="nav-about"
      />
    </Stack>
  );
}
