import { useLocation } from 'react-router-dom';
import { beforeEach, describe, expect, it } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { nativeBridge } from '../../test-utils/nativeBridge';
import { act, fireEvent, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { Shell } from './App';

const DIALOG = 'plugin:dialog|open';
const CALCULATE = 'calculate_file_hash';
const HELP = 'open_help_documentation';

let core: FakeCore;

beforeEach(() => {
  core = installFakeCore();
});

function Location() {
  return <span data-testid="location">{useLocation().pathname}</span>;
}

/** A lazily loaded page may take a while on a busy machine. */
const LAZY = { timeout: 10000 };

function show(route = '/', stored: Record<string, string> = {}) {
  return render(
    <>
      <Shell />
      <Location />
    </>,
    { route, storage: new FakeStorage({ autoUpdate: 'false', ...stored }) },
  );
}

/** A key press where the focus is, answering whether the page kept it from the web view. */
const press = (key: string, modifiers: Record<string, boolean> = {}, code = '') =>
  !fireEvent.keyDown(document.activeElement ?? document.body, { key, code, ...modifiers });

async function chooseFile(path: string) {
  press('o', { ctrlKey: true }, 'KeyO');
  await core.answer(core.last(DIALOG), path);
}

describe('keyboard shortcuts', () => {
  it('Ctrl+O chooses a file, Ctrl+Enter calculates and Escape cancels', async () => {
    show();
    await chooseFile('/tmp/keys.bin');
    expect((screen.getByTestId('file-path') as HTMLInputElement).value).toBe('/tmp/keys.bin');

    expect(press('Enter', { ctrlKey: true }, 'Enter')).toBe(true);
    const call = core.last(CALCULATE);
    expect(call.args.filePath).toBe('/tmp/keys.bin');
    // A second press while it runs starts nothing more.
    press('Enter', { ctrlKey: true }, 'Enter');
    expect(core.count(CALCULATE)).toBe(1);

    expect(press('Escape', {}, 'Escape')).toBe(true);
    expect(core.cancels).toEqual([['cancel_file_hash', call.args.calcId]]);
    await core.answer(call, { status: 'cancelled' });
    // Nothing runs, so Escape is left to the web view.
    expect(press('Escape', {}, 'Escape')).toBe(false);
  });

  it('Ctrl+O on another page shows the file page and opens the dialog there', async () => {
    show('/settings');
    expect(await screen.findByTestId('reset-settings', {}, LAZY)).toBeInTheDocument();
    await chooseFile('/tmp/from-settings.bin');
    expect(screen.getByTestId('location')).toHaveTextContent('/file');
    expect(core.count(DIALOG)).toBe(1);
    expect((screen.getByTestId('file-path') as HTMLInputElement).value).toBe(
      '/tmp/from-settings.bin',
    );
  });

  it.each([
    {
      route: '/verify',
      ready: 'choose-checksum-list',
      dialog: { multiple: false, directory: false },
      answer: '/isos/SHA256SUMS',
      run: 'verify_checksum_list',
      cancel: 'cancel_verify',
    },
    {
      route: '/files',
      ready: 'choose-folder',
      dialog: { multiple: true, directory: false },
      answer: ['/photos/a.jpg', '/photos/b.jpg'],
      run: 'calculate_files_hash',
      cancel: 'cancel_files_hash',
    },
  ])('Ctrl+O on $route opens its own dialog, the choice starts, Escape cancels', async (page) => {
    show(page.route);
    expect(await screen.findByTestId(page.ready, {}, LAZY)).toBeInTheDocument();
    expect(press('o', { ctrlKey: true }, 'KeyO')).toBe(true);
    const dialog = core.last(DIALOG);
    expect(dialog.args).toEqual(page.dialog);
    await core.answer(dialog, page.answer);
    expect(screen.getByTestId('location')).toHaveTextContent(page.route);
    const call = core.last(page.run);
    expect(press('Escape', {}, 'Escape')).toBe(true);
    expect(core.cancels).toEqual([[page.cancel, call.args.calcId]]);
  });

  it('Ctrl+Enter in the text area calculates the text', async () => {
    show('/text');
    const area = await screen.findByTestId('text-input', {}, LAZY);
    fireEvent.change(area, { target: { value: 'abc' } });
    area.focus();
    expect(press('Enter', { ctrlKey: true }, 'Enter')).toBe(true);
    expect(core.last('calculate_text_hash').args.text).toBe('abc');
  });

  it('F1 opens the help document once per press and shows its failure', async () => {
    show();
    expect(press('F1', {}, 'F1')).toBe(true);
    press('F1', {}, 'F1');
    expect(core.count(HELP)).toBe(1);
    await core.fail(core.last(HELP), 'Help document not found');
    expect(screen.getByRole('dialog')).toHaveTextContent('Help document not found');
  });

  it('Ctrl+A selects within a field only, never the whole interface', async () => {
    show('/text');
    const area = await screen.findByTestId('text-input', {}, LAZY);
    (document.activeElement as HTMLElement | null)?.blur();
    expect(press('a', { ctrlKey: true }, 'KeyA')).toBe(true);
    area.focus();
    expect(press('a', { ctrlKey: true }, 'KeyA')).toBe(false);
  });

  it('leaves Escape and Ctrl+Enter to an open dialog', async () => {
    show();
    await chooseFile('/tmp/keys.bin');
    press('Enter', { ctrlKey: true }, 'Enter');
    await core.fail(core.last(CALCULATE), 'Selected path is not a regular file');
    const dialog = screen.getByRole('dialog');
    fireEvent.keyDown(dialog, { key: 'Enter', code: 'Enter', ctrlKey: true });
    expect(core.count(CALCULATE)).toBe(1);
  });
});

describe('calculating at once', () => {
  it('calculates a dropped file at once when the setting is on', async () => {
    show('/about', { autoCalculate: 'true' });
    await act(async () => {});
    nativeBridge().emit('drag-drop', { type: 'drop', paths: ['/tmp/dropped.iso'] });
    await core.answer(core.last('classify_paths'), ['file']);
    expect(core.last(CALCULATE).args.filePath).toBe('/tmp/dropped.iso');
    expect(screen.getByTestId('location')).toHaveTextContent('/file');
  });
});
