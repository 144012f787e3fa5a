import { useLocation, useNavigationType } from 'react-router-dom';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { en } from '../i18n/messages';
import { Shell } from './App';
import { AppHeader } from './AppHeader';
import { ErrorBoundary } from './ErrorBoundary';
import { NavigationMenu } from './NavigationMenu';
import { PAGES, pageAt } from './routes';

let core: FakeCore;

beforeEach(() => {
  core = installFakeCore();
});

function Probe() {
  const { pathname } = useLocation();
  return (
    <span data-testid="probe" data-type={useNavigationType()}>
      {pathname}
    </span>
  );
}

const probe = () => screen.getByTestId('probe');
const quietStorage = () => new FakeStorage({ autoUpdate: 'false' });

describe('routes', () => {
  it('shows the file page for an unknown path and replaces it by /file', async () => {
    render(
      <>
        <Shell />
        <Probe />
      </>,
      { route: '/nowhere', storage: quietStorage() },
    );
    expect(await screen.findByTestId('file-path')).toBeInTheDocument();
    expect(probe()).toHaveTextContent('/file');
    expect(probe()).toHaveAttribute('data-type', 'REPLACE');
  });

  it('keeps the start path when File is clicked at /', async () => {
    render(
      <>
        <Shell />
        <Probe />
      </>,
      { storage: quietStorage() },
    );
    expect(screen.getByTestId('nav-file')).toHaveAttribute('data-active', 'true');
    fireEvent.click(screen.getByTestId('nav-file'));
    expect(probe()).toHaveTextContent(/^\/$/);
    expect(probe()).toHaveAttribute('data-type', 'POP');
  });

  it('loads the text page lazily and marks its entry', async () => {
    render(<Shell />, { storage: quietStorage() });
    fireEvent.click(screen.getByTestId('nav-text'));
    expect(await screen.findByTestId('text-input')).toBeInTheDocument();
    expect(screen.getByTestId('nav-text')).toHaveAttribute('data-active', 'true');
    expect(screen.getByTestId('nav-file')).not.toHaveAttribute('data-active');
  });
});

describe('the page table', () => {
  it.each(PAGES.map((row) => [row.path, row] as const))(
    '%s shows its page and marks its entry',
    async (path, row) => {
      render(
        <>
          <Shell />
          <Probe />
        </>,
        { route: path, storage: quietStorage() },
      );
      const entry = screen.getByTestId(row.testId);
      expect(entry).toHaveAttribute('href', path);
      expect(entry).toHaveTextContent(en[row.label]);
      expect(entry).toHaveAttribute('data-active', 'true');
      // Every page opens with a header titled as its entry is.
      const header = await screen.findByTestId('page-header', {}, { timeout: 10_000 });
      expect(header).toHaveTextContent(en[row.label]);
      expect(probe()).toHaveTextContent(path);
    },
  );

  it('names each page once, and finds it at its path and the start one at "/"', () => {
    for (const key of ['id', 'path', 'testId'] as const) {
      expect(new Set(PAGES.map((row) => row[key])).size).toBe(PAGES.length);
    }
    for (const row of PAGES) expect(pageAt(row.path)).toBe(row.id);
    expect(pageAt('/')).toBe('file');
    expect(pageAt('/nowhere')).toBeNull();
  });
});

describe('NavigationMenu', () => {
  function showMenu(route = '/') {
    const onNavigate = vi.fn();
    const onError = vi.fn();
    render(
      <>
        <NavigationMenu onNavigate={onNavigate} onError={onError} />
        <Probe />
      </>,
      { route },
    );
    return { onNavigate, onError };
  }

  it('does not navigate again to the active entry, but still reports the click', () => {
    const { onNavigate } = showMenu('/settings');
    fireEvent.click(screen.getByTestId('nav-settings'));
    expect(onNavigate).toHaveBeenCalledTimes(1);
    expect(probe()).toHaveAttribute('data-type', 'POP');
  });

  it('opens the help document once for two quick clicks', async () => {
    const { onNavigate, onError } = showMenu();
    fireEvent.click(screen.getByTestId('nav-help'));
    fireEvent.click(screen.getByTestId('nav-help'));
    expect(onNavigate).toHaveBeenCalledTimes(2);
    expect(core.count('open_help_documentation')).toBe(1);
    await core.fail(core.last('open_help_documentation'), 'Help document not found');
    expect(onError).toHaveBeenCalledExactlyOnceWith('Help document not found');
    fireEvent.click(screen.getByTestId('nav-help'));
    expect(core.count('open_help_documentation')).toBe(2);
  });

  it('folds the Cryptography group, open at start', () => {
    showMenu();
    const group = screen.getByTestId('nav-cryptography');
    expect(group).toHaveAttribute('data-expanded', 'true');
    fireEvent.click(group);
    expect(group).not.toHaveAttribute('data-expanded');
  });
});

describe('AppHeader', () => {
  it.each([
    [{}, true, true],
    [{ showHeaderThemeButton: 'false' }, false, true],
    [{ showHeaderLanguageButton: 'false' }, true, false],
    [{ showHeaderThemeButton: 'false', showHeaderLanguageButton: 'false' }, false, false],
  ])('with %j shows theme %s and language %s', (stored, theme, language) => {
    render(<AppHeader navOpened={false} onToggleNav={() => {}} />, {
      storage: new FakeStorage(stored),
    });
    expect(screen.queryByTestId('theme-button') !== null).toBe(theme);
    expect(screen.queryByTestId('language-button') !== null).toBe(language);
  });

  it('switches an effective light scheme to dark', () => {
    render(<AppHeader navOpened={false} onToggleNav={() => {}} />);
    const button = screen.getByTestId('theme-button');
    expect(button).toHaveAttribute('data-scheme', 'light');
    fireEvent.click(button);
    expect(screen.getByTestId('theme-button')).toHaveAttribute('data-scheme', 'dark');
  });

  it('changes the language from its menu', async () => {
    const { storage } = render(<AppHeader navOpened={false} onToggleNav={() => {}} />);
    fireEvent.click(screen.getByTestId('language-button'));
    await act(async () => {
      fireEvent.click(screen.getByTestId('language-fr'));
    });
    expect(storage.getItem('locale')).toBe('fr');
  });
});

function Broken(): never {
  throw new Error('Failed to fetch dynamically imported module');
}

describe('ErrorBoundary', () => {
  it('replaces a failing tree by the error card', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <ErrorBoundary title="An error occurred" reloadLabel="Reload">
        <Broken />
      </ErrorBoundary>,
    );
    const card = screen.getByTestId('error-boundary');
    expect(card).toHaveTextContent('An error occurred');
    expect(card).toHaveTextContent('Failed to fetch dynamically imported module');
    expect(screen.getByRole('button', { name: 'Reload' })).toBeInTheDocument();
    vi.mocked(console.error).mockRestore();
  });
});
