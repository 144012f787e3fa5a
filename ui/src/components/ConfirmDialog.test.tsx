import { describe, expect, it, vi } from 'vitest';
import { render, screen, userEvent } from '../../test-utils/render';
import { ConfirmDialog } from './ConfirmDialog';

function setup(onConfirm?: () => void) {
  const onClose = vi.fn();
  const calls: string[] = [];
  render(
    <ConfirmDialog
      opened
      title="Confirmation"
      message="Are you sure?"
      onConfirm={
        onConfirm &&
        (() => {
          calls.push('confirm');
          onConfirm();
        })
      }
      onClose={() => {
        calls.push('close');
        onClose();
      }}
    />,
  );
  return { onClose, calls };
}

describe('ConfirmDialog', () => {
  it('shows No then Yes', async () => {
    setup(vi.fn());
    await screen.findByText('Are you sure?');
    expect(screen.getByTestId('confirm-no')).toHaveTextContent('No');
    expect(screen.getByTestId('confirm-yes')).toHaveTextContent('Yes');
    expect(screen.getByTestId('confirm-yes')).toHaveAttribute('data-variant', 'filled');
  });

  it('confirms, then closes, on Yes', async () => {
    const { calls } = setup(vi.fn());
    await userEvent.click(await screen.findByTestId('confirm-yes'));
    expect(calls).toEqual(['confirm', 'close']);
  });

  it('only closes on No and on Escape', async () => {
    const onConfirm = vi.fn();
    const { onClose } = setup(onConfirm);
    await userEvent.click(await screen.findByTestId('confirm-no'));
    await userEvent.keyboard('{Escape}');
    expect(onConfirm).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('closes on Yes without a confirm handler', async () => {
    const { onClose } = setup();
    await userEvent.click(await screen.findByTestId('confirm-yes'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
