import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installClipboard, removeClipboard } from '../../test-utils/clipboard';
import { installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { FileHashPage } from '../pages/FileHashPage';
import { digestOnClipboard } from './ClipboardOffer';

const SHA256 = 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855';

beforeEach(() => {
  installFakeCore();
});
afterEach(() => removeClipboard());

const focusWindow = () =>
  act(async () => {
    window.dispatchEvent(new Event('focus'));
    await Promise.resolve();
  });

describe('the digest on the clipboard', () => {
  it.each([
    [SHA256, SHA256],
    [`  ${SHA256.toUpperCase()}\n`, SHA256.toUpperCase()],
    [`${SHA256}  installer.iso`, SHA256],
    ['a shopping list', null],
    ['abc', null],
  ])('reads %j as %j', (text, digest) => {
    expect(digestOnClipboard(text)).toBe(digest);
  });

  it('is offered when the window gains focus, and used only on request', async () => {
    installClipboard(SHA256);
    render(<FileHashPage />, { storage: new FakeStorage({ compareClipboard: 'true' }) });
    await focusWindow();
    expect(await screen.findByTestId('clipboard-offer')).toHaveTextContent(SHA256);
    expect(screen.getByTestId('compare-checkbox')).not.toBeChecked();
    fireEvent.click(screen.getByTestId('clipboard-offer-use'));
    expect(screen.getByTestId('compare-checkbox')).toBeChecked();
    expect((screen.getByTestId('compare-input') as HTMLInputElement).value).toBe(SHA256);
    expect(screen.queryByTestId('clipboard-offer')).toBeNull();
  });

  it('is not offered while the setting is off, as it is by default', async () => {
    installClipboard(SHA256);
    render(<FileHashPage />);
    await focusWindow();
    expect(screen.queryByTestId('clipboard-offer')).toBeNull();
  });
});
